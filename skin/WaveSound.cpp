#include "skin/WaveSound.h"

#include "skin/ResultCodes.h"

namespace {

struct BeepNote {
    DWORD frequency;  // Hz
    DWORD duration;   // ms
};

struct BeepRow {
    int id;
    const BeepNote* notes;
    int count;
};

constexpr BeepNote kPad2[] = {{220, 460}};
constexpr BeepNote kPad3[] = {{330, 460}};
constexpr BeepNote kPad1[] = {{440, 460}};
constexpr BeepNote kPad0[] = {{265, 460}};
constexpr BeepNote kFanfare[] = {{220, 100}, {265, 100}, {330, 100}, {440, 100}};
constexpr BeepNote kFailure[] = {{50, 460}};

constexpr BeepRow kBeepTable[] = {
    {154, kPad2, 1}, {155, kPad3, 1}, {156, kPad1, 1}, {157, kPad0, 1}, {164, kFanfare, 4}, {165, kFailure, 1},
};

// sndPlaySoundA from memory without a default sound; without SND_ASYNC the
// call returns when the sound has ended.
constexpr UINT kPlayFlags = SND_MEMORY | SND_NODEFAULT;
static_assert(kPlayFlags == 6);

}  // namespace

bool IsWindowsNT()
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

void BeepFallback(int id)
{
    for (const BeepRow& row : kBeepTable) {
        if (row.id != id) continue;
        for (int i = 0; i < row.count; ++i) Beep(row.notes[i].frequency, row.notes[i].duration);
        return;
    }
}

bool PlayWave(const BYTE* wave, int id, bool windowsNT)
{
    // The device count is asked anew at every play, and only on NT.
    if (windowsNT && auxGetNumDevs() == 0) {
        BeepFallback(id);
        return true;
    }
    return sndPlaySoundA(reinterpret_cast<LPCSTR>(wave), kPlayFlags) != FALSE;
}

CWaveSound::CWaveSound() : m_nId(-1), m_pData(nullptr), m_hRes(nullptr) {}

// The resource belongs to the module: nothing to release.
CWaveSound::~CWaveSound() = default;

int CWaveSound::Load(int id)
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "WAVE");
    if (!found) return RESULT_WAVE_NOT_FOUND;
    m_hRes = LoadResource(module, found);
    if (!m_hRes) return RESULT_WAVE_NOT_LOADED;
    m_pData = static_cast<const BYTE*>(LockResource(m_hRes));
    if (!m_pData) return RESULT_WAVE_NOT_LOCKED;
    m_nId = id;
    return RESULT_OK;
}

bool CWaveSound::Play()
{
    return PlayWave(m_pData, m_nId, IsWindowsNT());
}
