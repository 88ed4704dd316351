// What assistive tools learn of the board's pads and skin buttons, which are
// drawn on the board and are no windows: the board hands this object out for
// WM_GETOBJECT. Elements 1 to 4 are the pads by their colour, 5 to 8 the
// skin buttons by what they do; a lit pad and a held button are pressed, and
// each change of that is announced.
#pragma once

#include "platform/Windows.h"
#include "skin/SkinButton.h"
#include "skin/SkinPad.h"

class CSkinAccessible : public IAccessible {
public:
    // The board's four pads and four skin buttons (repeat, start, score, exit).
    CSkinAccessible(CSkinPad* pads, CSkinButton* buttons);
    virtual ~CSkinAccessible() = default;

    // A pad lit or back to normal; a listening tool hears of the change.
    void SetLit(int pad, bool lit);
    bool IsLit(int pad) const { return pad >= 0 && pad < PAD_COUNT && m_bLit[pad]; }

    HRESULT get_accChildCount(LONG* pcountChildren) override;
    HRESULT get_accName(LONG idChild, LPCSTR* pszName) override;
    HRESULT get_accRole(LONG idChild, LONG* pvarRole) override;
    HRESULT get_accState(LONG idChild, LONG* pvarState) override;
    HRESULT accLocation(LONG* pxLeft, LONG* pyTop, LONG* pcxWidth, LONG* pcyHeight, LONG idChild) override;

    static const int PAD_COUNT = 4;
    static const int BUTTON_COUNT = 4;

private:
    bool Valid(LONG idChild) const { return idChild >= 1 && idChild <= PAD_COUNT + BUTTON_COUNT; }

    CSkinPad* m_pPads;
    CSkinButton* m_pButtons;
    bool m_bLit[PAD_COUNT];
};
