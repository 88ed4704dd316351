// One star-shaped skin button of the board, with a pressed picture. It draws
// itself straight onto the board window, clipped to its own opaque pixels.
#pragma once

#include "platform/Afx.h"
#include "platform/Windows.h"

class CSkinButton {
public:
    CSkinButton();
    virtual ~CSkinButton();
    CSkinButton(const CSkinButton&) = delete;
    CSkinButton& operator=(const CSkinButton&) = delete;

    // RESULT_OK or the code of the first failing step (18, 19, 20, 14).
    int Load(HWND hWndBoard, UINT normalId, UINT pressedId, int x, int y);
    // The normal picture inside the button's region: RESULT_OK, 23, 24 or 25.
    int Paint();
    // Draw the pressed or the normal picture when the state changes.
    bool Press();
    bool Release();
    // Whether the point (window coordinates) lies in the button's region.
    bool Contains(const POINT& point) const;

    bool m_bPressed;
    // The button's element in the board's IAccessible, told of each change
    // of m_bPressed; 0 for none.
    LONG m_idAccChild;
    int m_x;
    int m_y;
    CBitmap m_bmpNormal;
    CBitmap m_bmpPressed;
    HDC m_hMemDC;
    HWND m_hWndBoard;
    int m_cx;
    int m_cy;
    HRGN m_hRgn;
};
