// Synthesised sounds: the pads' tones, the failure sound and the win fanfare.
#pragma once

#include <vector>

namespace art {

struct Sound {
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::vector<double> samples;  // -1..1
};

// A soft mallet-like tone of the given pitch, 0.48 s at 22050 Hz, 8 bits.
Sound PadTone(double frequency);

// Two low, sour, falling notes: 0.92 s at 11025 Hz, 8 bits.
Sound FailureSound();

// The four pad pitches rising, then an open chord: 2.07 s at 22050 Hz, 8 bits.
Sound Fanfare();

}  // namespace art
