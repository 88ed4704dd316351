// The push button with a small picture and its caption at fixed places, the
// default outline, a pressed and a disabled look and the focus rectangle.
#pragma once

#include "platform/Afx.h"

class CIconButton : public CButton {
public:
    CIconButton();
    ~CIconButton() override;

    // Makes the normal and the disabled picture from bitmap id, scaled to
    // cx x cy, with crKey mapped to the button face and to white.
    BOOL SetBitmap(UINT id, int cx, int cy, COLORREF crKey);
    // Tells the owner that this button is the default one; returns the
    // previous default flag.
    BOOL SetDefault(BOOL bDefault);
    POINT SetImagePos(int x, int y);
    POINT SetTextPos(int x, int y);

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    BOOL IsDefault() const { return m_bDefault; }
    SIZE GetImageSize() const { return m_sizeImage; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bAutoLayout;
    POINT m_ptImage;
    POINT m_ptText;
    int m_nMargin;
    int m_nGap;
    HBITMAP m_hbmNormal;
    HBITMAP m_hbmDisabled;
    SIZE m_sizeImage;
    BOOL m_bDefault;
    UINT m_nLastState;
};
