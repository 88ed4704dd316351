/*
 * Answers accessibility queries about the pads and buttons by turning a 1-based element id into an
 * array slot. Lit pads are tracked here through SetLit, while a button's state is read live from
 * the button itself, which raises its own events under the id given to it in the constructor. Both
 * arrays are borrowed, so they must outlive this object.
 */
#include "skin/SkinAccessible.h"

namespace {

// The colours of the pads' art, top-left, top-right, bottom-left, bottom-right.
const char* const PAD_NAMES[CSkinAccessible::PAD_COUNT] = {"Yellow", "Orange", "Blue", "Green"};
// The labels of the skin buttons' pictures.
const char* const BUTTON_NAMES[CSkinAccessible::BUTTON_COUNT] = {"Repeat", "Start", "Score", "Exit"};

}  // namespace

// Writes into the buttons, so they must already be constructed. Ids follow the pads: button 0 gets
// 5, button 3 gets 8.
CSkinAccessible::CSkinAccessible(CSkinPad* pads, CSkinButton* buttons) : m_pPads(pads), m_pButtons(buttons)
{
    for (bool& lit : m_bLit) lit = false;
    // A button announces its own presses and releases.
    for (int j = 0; j < BUTTON_COUNT; ++j) m_pButtons[j].m_idAccChild = PAD_COUNT + 1 + j;
}

void CSkinAccessible::SetLit(int pad, bool lit)
{
    // An unchanged state returns here too, so repeated calls raise no second event.
    if (pad < 0 || pad >= PAD_COUNT || m_bLit[pad] == lit) return;
    // Stored before the event, so a listener that asks get_accState in response reads the new
    // value.
    m_bLit[pad] = lit;
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, m_pPads[pad].m_hWndBoard, OBJID_CLIENT, pad + 1);
}

HRESULT CSkinAccessible::get_accChildCount(LONG* pcountChildren)
{
    *pcountChildren = PAD_COUNT + BUTTON_COUNT;
    return S_OK;
}

HRESULT CSkinAccessible::get_accName(LONG idChild, LPCSTR* pszName)
{
    if (!Valid(idChild)) return E_INVALIDARG;
    *pszName = idChild <= PAD_COUNT ? PAD_NAMES[idChild - 1] : BUTTON_NAMES[idChild - 1 - PAD_COUNT];
    return S_OK;
}

HRESULT CSkinAccessible::get_accRole(LONG idChild, LONG* pvarRole)
{
    if (!Valid(idChild)) return E_INVALIDARG;
    *pvarRole = ROLE_SYSTEM_PUSHBUTTON;
    return S_OK;
}

HRESULT CSkinAccessible::get_accState(LONG idChild, LONG* pvarState)
{
    if (!Valid(idChild)) return E_INVALIDARG;
    // Id 4 reads m_bLit[3]; id 6 reads button 6 - 1 - 4 = 1.
    const bool pressed = idChild <= PAD_COUNT ? m_bLit[idChild - 1] : m_pButtons[idChild - 1 - PAD_COUNT].m_bPressed;
    *pvarState = pressed ? STATE_SYSTEM_PRESSED : STATE_SYSTEM_NORMAL;
    return S_OK;
}

HRESULT CSkinAccessible::accLocation(LONG* pxLeft, LONG* pyTop, LONG* pcxWidth, LONG* pcyHeight, LONG idChild)
{
    if (!Valid(idChild)) return E_INVALIDARG;
    HRGN hRgn = idChild <= PAD_COUNT ? m_pPads[idChild - 1].m_hRgn : m_pButtons[idChild - 1 - PAD_COUNT].m_hRgn;
    HWND hWnd = idChild <= PAD_COUNT ? m_pPads[idChild - 1].m_hWndBoard : m_pButtons[idChild - 1 - PAD_COUNT].m_hWndBoard;
    RECT box = {0, 0, 0, 0};
    // S_FALSE leaves the four outputs untouched.
    if (!hRgn || !hWnd || GetRgnBox(hRgn, &box) == 0) return S_FALSE;
    POINT origin = {0, 0};
    ClientToScreen(hWnd, &origin);
    *pxLeft = box.left + origin.x;
    *pyTop = box.top + origin.y;
    *pcxWidth = box.right - box.left;
    *pcyHeight = box.bottom - box.top;
    return S_OK;
}
