/*
 * Paints a push button with a picture and a caption. SetBitmap prepares one picture for the
 * enabled and one for the disabled state, and the position setters replace the automatic layout by
 * fixed points. DrawItem combines these fields with the state Windows passes in, and remembers
 * that state to detect focus changes on the next call. SetDefault can notify the dialog only once
 * the button's window exists.
 */
#include "ui/IconButton.h"

#include <algorithm>

namespace {

// A picture made with one colour mapping and scaled to cx x cy.
HBITMAP MappedPicture(UINT id, int cx, int cy, COLORREF from, COLORREF to)
{
    COLORMAP map{from, to};
    HBITMAP mapped = CreateMappedBitmap(AfxGetResourceHandle(), static_cast<INT_PTR>(id), 0, &map, 1);
    if (!mapped) return nullptr;
    HBITMAP scaled = static_cast<HBITMAP>(CopyImage(mapped, IMAGE_BITMAP, cx, cy, LR_COPYDELETEORG));
    // LR_COPYDELETEORG releases the original only when the copy was made.
    if (!scaled) DeleteObject(mapped);
    return scaled;
}

// Halves toward minus infinity, as an arithmetic shift does.
int Centre(int outer, int inner)
{
    // Plain division rounds toward zero, so a negative difference needs its own branch: outer 32
    // and inner 35 give -3, and the result is -2 instead of -1.
    const int diff = outer - inner;
    return diff >= 0 ? diff / 2 : -((-diff + 1) / 2);
}

}  // namespace

BEGIN_MESSAGE_MAP(CIconButton, CButton)
END_MESSAGE_MAP()

CIconButton::CIconButton()
    : m_bAutoLayout(TRUE),
      m_ptImage{0, 0},
      m_ptText{0, 0},
      m_nMargin(4),
      m_nGap(8),
      m_hbmNormal(nullptr),
      m_hbmDisabled(nullptr),
      m_sizeImage{0, 0},
      m_bDefault(FALSE),
      m_nLastState(0)
{
}

CIconButton::~CIconButton()
{
    if (m_hbmNormal) DeleteObject(m_hbmNormal);
    if (m_hbmDisabled) DeleteObject(m_hbmDisabled);
}

BOOL CIconButton::SetBitmap(UINT id, int cx, int cy, COLORREF crKey)
{
    if (m_hbmNormal) DeleteObject(m_hbmNormal);
    if (m_hbmDisabled) DeleteObject(m_hbmDisabled);
    // The key colour turns into the button face so that the picture's background merges with the
    // frame; the white version is the one drawn with DSS_DISABLED.
    m_hbmNormal = MappedPicture(id, cx, cy, crKey, GetSysColor(COLOR_BTNFACE));
    m_hbmDisabled = MappedPicture(id, cx, cy, crKey, RGB(255, 255, 255));
    // On failure the earlier pictures are already gone, m_sizeImage keeps its old value, and a
    // picture that was made stays owned by the button.
    if (!m_hbmNormal || !m_hbmDisabled) return FALSE;
    m_sizeImage = SIZE{cx, cy};
    if (m_hWnd) Invalidate();
    return TRUE;
}

BOOL CIconButton::SetDefault(BOOL bDefault)
{
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    // A child window has no owner, so for a button inside a dialog the parent receives the
    // message.
    if (!owner) owner = ::GetParent(m_hWnd);
    if (owner) ::SendMessageA(owner, DM_SETDEFID, static_cast<WPARAM>(GetDlgCtrlID()), 0);
    const BOOL previous = m_bDefault;
    m_bDefault = bDefault;
    if (m_hWnd) Invalidate();
    return previous;
}

POINT CIconButton::SetImagePos(int x, int y)
{
    const POINT previous = m_ptImage;
    m_ptImage = POINT{x, y};
    // Fixing one position ends the automatic layout for picture and caption alike; the other one
    // then uses its stored point, which starts at 0,0.
    m_bAutoLayout = FALSE;
    if (m_hWnd) Invalidate();
    return previous;
}

POINT CIconButton::SetTextPos(int x, int y)
{
    const POINT previous = m_ptText;
    m_ptText = POINT{x, y};
    m_bAutoLayout = FALSE;
    if (m_hWnd) Invalidate();
    return previous;
}

void CIconButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    const DRAWITEMSTRUCT& dis = *lpDrawItemStruct;
    HDC dc = dis.hDC;
    RECT rc = dis.rcItem;
    // Doubles as the pixel offset that shifts picture and caption right and down while the button
    // is held.
    const int pressed = (dis.itemState & ODS_SELECTED) ? 1 : 0;
    const bool disabled = (dis.itemState & ODS_DISABLED) != 0;
    HBITMAP picture = disabled ? m_hbmDisabled : m_hbmNormal;
    const UINT drawFlag = disabled ? DSS_DISABLED : 0;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const int clientWidth = client.right - client.left;
    const int clientHeight = client.bottom - client.top;

    // The outline takes one pixel on each side, so the frame and the focus rectangle are placed
    // inside it.
    if (m_bDefault) {
        rc.left += 1;
        rc.top += 1;
        rc.right -= 1;
        rc.bottom -= 1;
    }

    // A pure focus change leaves the face alone and only toggles the focus rectangle further down.
    if (dis.itemAction != ODA_FOCUS) {
        if (m_bDefault) {
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
            Rectangle(dc, dis.rcItem.left, dis.rcItem.top, dis.rcItem.right, dis.rcItem.bottom);
            SelectObject(dc, oldPen);
        }
        RECT face = rc;
        DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));

        CString caption;
        GetWindowText(caption);

        if (m_hbmNormal) {
            int x;
            int y;
            if (m_bAutoLayout) {
                if (!caption.IsEmpty()) {
                    x = rc.left + m_nMargin;
                    y = -1;
                } else {
                    x = -1;
                    y = -1;
                }
            } else {
                x = m_ptImage.x;
                y = m_ptImage.y;
            }
            // A coordinate of -1 asks for centring in that direction, for fixed positions as well
            // as in the automatic layout.
            if (x == -1) x = Centre(clientWidth, m_sizeImage.cx);
            if (y == -1) y = Centre(clientHeight, m_sizeImage.cy);
            x += pressed;
            y += pressed;
            DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(picture), 0, x, y, m_sizeImage.cx,
                       m_sizeImage.cy, DST_BITMAP | drawFlag);
        }

        if (!caption.IsEmpty()) {
            SIZE text{0, 0};
            GetTextExtentPoint32A(dc, caption, caption.GetLength(), &text);
            int x;
            int y;
            if (m_bAutoLayout && m_hbmNormal) {
                // Centres the caption in the space right of the picture. With width 120, margin 4,
                // picture 32, gap 8 and text 40, the space starts at 44, 36 pixels are spare and x
                // is 62. Text that is too wide starts at 44, because the spare width is held at
                // zero.
                x = m_nMargin + m_sizeImage.cx + m_nGap +
                    std::max(0, clientWidth - m_nMargin - static_cast<int>(m_sizeImage.cx) - m_nGap -
                                    static_cast<int>(text.cx)) / 2;
                y = -1;
            } else if (m_bAutoLayout) {
                x = -1;
                y = -1;
            } else {
                x = m_ptText.x;
                y = m_ptText.y;
            }
            if (x == -1) x = Centre(clientWidth, text.cx);
            // Remembered before y is overwritten, since only centred text is raised by one pixel
            // at the end.
            const bool centredY = y == -1;
            if (centredY) y = Centre(clientHeight, text.cy);
            x += pressed;
            y += pressed;
            if (centredY) y -= 1;
            DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(caption.GetString()), 0, x, y, 0, 0,
                       DST_PREFIXTEXT | drawFlag);
        }
    }

    // DrawFocusRect inverts pixels, so after a pure focus change one call either adds or removes
    // the rectangle. A full repaint has covered the old one, and a focused button needs it drawn
    // again.
    const bool focusChanged = ((dis.itemState ^ m_nLastState) & ODS_FOCUS) != 0;
    if (!disabled && (focusChanged || (dis.itemAction != ODA_FOCUS && (dis.itemState & ODS_FOCUS)))) {
        const int m = std::min(rc.right - rc.left, rc.bottom - rc.top);
        // The inset shrinks on small buttons: a shorter side of 23 gives 5, capped to 3, while 8
        // gives 2.
        const int d = std::min(3, m / 4);
        RECT focus{rc.left + d, rc.top + d, rc.right - d, rc.bottom - d};
        DrawFocusRect(dc, &focus);
    }
    m_nLastState = dis.itemState;
}
