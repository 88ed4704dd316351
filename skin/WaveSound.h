// Playing the game's sounds: WAVE resources played synchronously from
// memory, with PC-speaker beeps instead on a Windows NT system without an
// auxiliary audio device.
#pragma once

#include "platform/Windows.h"

// Whether the system reports the Windows NT platform.
bool IsWindowsNT();

// The beeps that stand in for WAVE id, one after the other; nothing for an id
// without beeps.
void BeepFallback(int id);

// Plays the RIFF WAVE image (the id selects the beeps of the fallback) and
// returns when it has ended; true when it was played or beeped.
bool PlayWave(const BYTE* wave, int id, bool windowsNT);

// One WAVE resource, kept locked in memory for the life of the process.
class CWaveSound {
public:
    CWaveSound();
    virtual ~CWaveSound();

    // RESULT_OK or the code of the failing step (40 to 42).
    int Load(int id);
    bool Play();
    const BYTE* GetData() const { return m_pData; }
    int GetId() const { return m_nId; }

    int m_nId;
    const BYTE* m_pData;
    HGLOBAL m_hRes;
};
