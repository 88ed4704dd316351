// Result codes of loading and painting the skin and of loading sounds.
// 43 is success; every other value names the step that failed.
#pragma once

inline constexpr int RESULT_OK = 43;

// CSkinPad
inline constexpr int RESULT_PAD_NO_MEMORY_DC = 10;     // a memory context could not be made (lit or normal)
inline constexpr int RESULT_PAD_NO_PICTURE = 11;       // the lit or the normal picture did not load
inline constexpr int RESULT_PAD_NO_SIZE = 12;          // the lit picture's size could not be read
inline constexpr int RESULT_PAD_NO_REGION = 13;        // no region came from the mask
inline constexpr int RESULT_REGION_NOT_MOVED = 14;     // OffsetRgn failed; for a button also a missing region
inline constexpr int RESULT_PAD_NO_TONE = 15;          // the tone's WAVE resource is missing or unusable
inline constexpr int RESULT_PAD_NO_WINDOW_DC = 16;     // Paint: no context for the window
inline constexpr int RESULT_PAD_COPY_FAILED = 17;      // Paint: BitBlt failed

// CSkinButton
inline constexpr int RESULT_BUTTON_NO_MEMORY_DC = 18;  // the memory context could not be made
inline constexpr int RESULT_BUTTON_NO_PICTURE = 19;    // the normal or the pressed picture did not load
inline constexpr int RESULT_BUTTON_NO_SIZE = 20;       // the normal picture's size could not be read
inline constexpr int RESULT_BUTTON_NO_WINDOW_DC = 23;  // Paint: no context for the window
inline constexpr int RESULT_BUTTON_NO_CLIP = 24;       // Paint: the region could not become the clip
inline constexpr int RESULT_BUTTON_COPY_FAILED = 25;   // Paint: BitBlt failed

// CWaveSound
inline constexpr int RESULT_WAVE_NOT_FOUND = 40;       // FindResourceA found no "WAVE" of that id
inline constexpr int RESULT_WAVE_NOT_LOADED = 41;      // LoadResource gave nothing
inline constexpr int RESULT_WAVE_NOT_LOCKED = 42;      // LockResource gave nothing
