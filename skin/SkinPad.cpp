/*
 * Shows one pad in its lit or normal picture on the board's window DC and plays its tone. Load
 * fills two memory DCs, one per picture, plus a region from a separate mask and a pointer to the
 * WAVE data, stopping at the first failure. Flash and FlashWith then run light, sound, restore in
 * that order, while Contains tests points against the same region that clips the drawing.
 */
#include "skin/SkinPad.h"

#include "skin/RegionBuilder.h"
#include "skin/ResultCodes.h"
#include "skin/WaveSound.h"

CSkinPad::CSkinPad()
    : m_bWindowsNT(IsWindowsNT()),
      m_x(0),
      m_y(0),
      m_hLitDC(nullptr),
      m_hNormalDC(nullptr),
      m_hRgn(nullptr),
      m_hWndBoard(nullptr),
      m_cx(0),
      m_cy(0),
      m_pWave(nullptr),
      m_nWaveId(0),
      m_hWaveRes(nullptr)
{
}

// Each context goes before the bitmap selected into it; the WAVE resource
// belongs to the module.
CSkinPad::~CSkinPad()
{
    if (m_hLitDC) DeleteDC(m_hLitDC);
    m_bmpLit.DeleteObject();
    if (m_hNormalDC) DeleteDC(m_hNormalDC);
    m_bmpNormal.DeleteObject();
    if (m_hRgn) DeleteObject(m_hRgn);
}

int CSkinPad::Load(int x, int y, HWND hWndBoard, UINT litId, UINT normalId, UINT maskId, int waveId)
{
    m_x = x;
    m_y = y;
    m_hWndBoard = hWndBoard;

    m_hLitDC = CreateCompatibleDC(nullptr);
    if (!m_hLitDC) return RESULT_PAD_NO_MEMORY_DC;
    if (!m_bmpLit.LoadBitmap(litId)) return RESULT_PAD_NO_PICTURE;
    SelectObject(m_hLitDC, m_bmpLit.GetSafeHandle());

    // The lit picture's size serves for copying the normal picture too, so both are expected to
    // have equal dimensions.
    BITMAP info{};
    if (!m_bmpLit.GetBitmap(&info)) return RESULT_PAD_NO_SIZE;
    m_cx = info.bmWidth;
    m_cy = info.bmHeight;

    m_hNormalDC = CreateCompatibleDC(nullptr);
    if (!m_hNormalDC) return RESULT_PAD_NO_MEMORY_DC;
    if (!m_bmpNormal.LoadBitmap(normalId)) return RESULT_PAD_NO_PICTURE;
    SelectObject(m_hNormalDC, m_bmpNormal.GetSafeHandle());

    CRegionBuilder builder;
    m_hRgn = builder.RegionFromResource(maskId);
    if (!m_hRgn) return RESULT_PAD_NO_REGION;
    // ERROR is zero, so an empty region still passes; such a pad loads but contains no point.
    if (OffsetRgn(m_hRgn, x, y) == ERROR) return RESULT_REGION_NOT_MOVED;

    if (!LoadTone(waveId)) return RESULT_PAD_NO_TONE;
    return RESULT_OK;
}

// The locked pointer refers to the module's own resource data, so it is kept without a copy and
// stays valid while the module is loaded. The id is stored last, once every step has succeeded.
bool CSkinPad::LoadTone(int waveId)
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(waveId), "WAVE");
    if (!found) return false;
    m_hWaveRes = LoadResource(module, found);
    if (!m_hWaveRes) return false;
    m_pWave = static_cast<const BYTE*>(LockResource(m_hWaveRes));
    if (!m_pWave) return false;
    m_nWaveId = waveId;
    return true;
}

// Copies the whole rectangle with no clip, unlike DrawClipped, so pixels outside the mask are
// drawn as well.
int CSkinPad::Paint()
{
    HDC dc = GetWindowDC(m_hWndBoard);
    if (!dc) return RESULT_PAD_NO_WINDOW_DC;
    const BOOL copied = BitBlt(dc, m_x, m_y, m_cx, m_cy, m_hNormalDC, 0, 0, SRCCOPY);
    ReleaseDC(m_hWndBoard, dc);
    return copied ? RESULT_OK : RESULT_PAD_COPY_FAILED;
}

bool CSkinPad::DrawClipped(HDC hSourceDC)
{
    HDC dc = GetWindowDC(m_hWndBoard);
    if (!dc) return false;
    // Without the clip the copy would cover the whole tile, so a failed
    // selection draws nothing.
    bool ok = ExtSelectClipRgn(dc, m_hRgn, RGN_COPY) != ERROR;
    if (ok) ok = BitBlt(dc, m_x, m_y, m_cx, m_cy, hSourceDC, 0, 0, SRCCOPY) != FALSE;
    // A null region with RGN_COPY removes the clip, whether or not the selection above succeeded.
    ExtSelectClipRgn(dc, nullptr, RGN_COPY);
    ReleaseDC(m_hWndBoard, dc);
    return ok;
}

bool CSkinPad::Light()
{
    return DrawClipped(m_hLitDC);
}

bool CSkinPad::Restore()
{
    return DrawClipped(m_hNormalDC);
}

bool CSkinPad::PlayTone()
{
    PlayWave(m_pWave, m_nWaveId, m_bWindowsNT);
    return true;
}

// When lighting fails, the tone is skipped as well, so a pad does not sound without having been
// drawn lit.
void CSkinPad::Flash()
{
    if (!Light()) return;
    PlayTone();
    Restore();
}

// The id serves the beep fallback of this play only: the pad's own tone
// stays as it is.
void CSkinPad::FlashWith(const BYTE* wave, int waveId)
{
    if (!Light()) return;
    PlayWave(wave, waveId, m_bWindowsNT);
    Restore();
}

bool CSkinPad::Contains(const POINT& point) const
{
    return m_hRgn && PtInRegion(m_hRgn, point.x, point.y);
}
