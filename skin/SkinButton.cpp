/*
 * Draws a two-state button through one memory context, which Load fills with the normal picture
 * and Press borrows briefly for the pressed one. Load must succeed before the button is painted or
 * pressed. The region made there serves both as the clip for drawing and as the hit area, and
 * m_bPressed keeps repeated presses or releases from drawing or announcing again.
 */
#include "skin/SkinButton.h"

#include "skin/RegionBuilder.h"
#include "skin/ResultCodes.h"

CSkinButton::CSkinButton()
    : m_bPressed(false), m_idAccChild(0), m_x(0), m_y(0), m_hMemDC(nullptr), m_hWndBoard(nullptr), m_cx(0), m_cy(0),
      m_hRgn(nullptr)
{
}

// The context goes before the bitmap selected into it.
CSkinButton::~CSkinButton()
{
    if (m_hMemDC) DeleteDC(m_hMemDC);
    m_bmpNormal.DeleteObject();
    m_bmpPressed.DeleteObject();
    if (m_hRgn) DeleteObject(m_hRgn);
}

// After a failed step, whatever was already created stays in the members for the destructor to
// free.
int CSkinButton::Load(HWND hWndBoard, UINT normalId, UINT pressedId, int x, int y)
{
    m_hWndBoard = hWndBoard;
    m_x = x;
    m_y = y;

    m_hMemDC = CreateCompatibleDC(nullptr);
    if (!m_hMemDC) return RESULT_BUTTON_NO_MEMORY_DC;
    if (!m_bmpNormal.LoadBitmap(normalId)) return RESULT_BUTTON_NO_PICTURE;
    if (!m_bmpPressed.LoadBitmap(pressedId)) return RESULT_BUTTON_NO_PICTURE;
    SelectObject(m_hMemDC, m_bmpNormal.GetSafeHandle());

    BITMAP info{};
    if (!m_bmpNormal.GetBitmap(&info)) return RESULT_BUTTON_NO_SIZE;
    m_cx = info.bmWidth;
    m_cy = info.bmHeight;

    // The button's shape is the opaque part of its own normal picture.
    CRegionBuilder builder;
    m_hRgn = builder.RegionFromResource(normalId);
    // The region starts at the picture's own origin and is moved to match where Paint copies: with
    // x = 100 and y = 40, pixel (3, 5) becomes (103, 45).
    if (!m_hRgn || OffsetRgn(m_hRgn, x, y) == ERROR) return RESULT_REGION_NOT_MOVED;
    return RESULT_OK;
}

// m_hMemDC holds the normal picture between operations, so this shows the
// normal picture also while the button is pressed.
int CSkinButton::Paint()
{
    HDC dc = GetWindowDC(m_hWndBoard);
    if (!dc) return RESULT_BUTTON_NO_WINDOW_DC;
    int result = RESULT_OK;
    if (ExtSelectClipRgn(dc, m_hRgn, RGN_COPY) == ERROR) {
        result = RESULT_BUTTON_NO_CLIP;
    } else {
        if (!BitBlt(dc, m_x, m_y, m_cx, m_cy, m_hMemDC, 0, 0, SRCCOPY)) result = RESULT_BUTTON_COPY_FAILED;
        ExtSelectClipRgn(dc, nullptr, RGN_COPY);
    }
    // Reached after a failed clip or copy as well, so the window context is given back on each
    // path.
    ReleaseDC(m_hWndBoard, dc);
    return result;
}

bool CSkinButton::Press()
{
    if (m_bPressed) return true;
    // The pressed picture is selected only for this one Paint, then swapped out again. Paint's
    // result is ignored, so the state changes even if drawing fails.
    HGDIOBJ normal = SelectObject(m_hMemDC, m_bmpPressed.GetSafeHandle());
    Paint();
    if (normal) SelectObject(m_hMemDC, normal);
    m_bPressed = true;
    if (m_idAccChild) NotifyWinEvent(EVENT_OBJECT_STATECHANGE, m_hWndBoard, OBJID_CLIENT, m_idAccChild);
    return true;
}

bool CSkinButton::Release()
{
    if (m_bPressed) {
        // The context already holds the normal picture, so a plain Paint covers the pressed one.
        Paint();
        m_bPressed = false;
        if (m_idAccChild) NotifyWinEvent(EVENT_OBJECT_STATECHANGE, m_hWndBoard, OBJID_CLIENT, m_idAccChild);
    }
    return true;
}

bool CSkinButton::Contains(const POINT& point) const
{
    // Without a region no point is inside.
    return m_hRgn && PtInRegion(m_hRgn, point.x, point.y);
}
