// Windows multimedia sound calls of the game, played through ALSA's default
// output. Only the synchronous in-memory form of sndPlaySoundA is provided.
#pragma once

#include <chrono>

#include "platform/kernel/WinTypes.h"

#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004

// Plays the RIFF WAVE image at pszSound (with SND_MEMORY) and returns when it
// has ended. PCM only: format tag 1, 8 or 16 bits, mono or stereo, any rate.
// FALSE at once for an image that cannot be played, for a file name (no
// SND_MEMORY), for SND_ASYNC, and when there is no output. An output that
// stalls makes it FALSE too, half a second after the call at most when the
// output does not open, else a quarter of a second past the sound's length.
BOOL sndPlaySoundA(LPCSTR pszSound, UINT fuSound);

// 1 when ALSA's default output can be opened, else 0; 0 also when the output
// has not opened within half a second, or an earlier sound call is still
// waiting for it.
UINT auxGetNumDevs();

// A sine tone of dwFreq Hz (37 to 32767) for dwDuration ms, returning when it
// has ended; without any output, or with one that stalls, it waits that long
// instead (at least the half second an output gets to open, when it stalls
// while opening). A pitch above half the output's 44100 Hz cannot be sampled
// and is silence of that length. FALSE for a frequency out of range.
BOOL Beep(DWORD dwFreq, DWORD dwDuration);

namespace platform {

// Says that a sound may come soon: attaches the outputs ahead, without
// waiting for them, so that the next play starts as promptly as one that
// follows another (a PulseAudio sink with no stream attached starts a new
// one up to 50 ms late), or keeps those attached for 0.7 s more. For input
// to the program's window; an output that writes a file gets one more,
// empty file from it.
void PrepareSoundOutput();

// Keeps the outputs attached, attaching them ahead where none are, until
// 0.7 s after the time: a sound is due by then (a window timer of the
// program runs until it). A later call replaces the time; one that has
// passed holds nothing more.
void HoldSoundOutputUntil(std::chrono::steady_clock::time_point until);

}  // namespace platform
