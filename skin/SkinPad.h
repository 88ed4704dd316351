// One pad of the board: a coloured ray that lights inside its mask while its
// tone plays. It draws itself straight onto the board window.
#pragma once

#include "platform/Afx.h"
#include "platform/Windows.h"

class CSkinPad {
public:
    CSkinPad();
    virtual ~CSkinPad();
    CSkinPad(const CSkinPad&) = delete;
    CSkinPad& operator=(const CSkinPad&) = delete;

    // RESULT_OK or the code of the first failing step (10 to 15).
    int Load(int x, int y, HWND hWndBoard, UINT litId, UINT normalId, UINT maskId, int waveId);
    // The normal picture over the whole tile: RESULT_OK, 16 or 17.
    int Paint();
    // The lit or the normal picture inside the pad's region only.
    bool Light();
    bool Restore();
    // Light, the pad's own tone (or the given sound) to its end, restore.
    void Flash();
    void FlashWith(const BYTE* wave, int waveId);
    bool PlayTone();
    bool LoadTone(int waveId);
    // Whether the point (window coordinates) lies in the pad's region.
    bool Contains(const POINT& point) const;

    bool m_bWindowsNT;
    int m_x;
    int m_y;
    HDC m_hLitDC;
    HDC m_hNormalDC;
    CBitmap m_bmpLit;
    CBitmap m_bmpNormal;
    HRGN m_hRgn;
    HWND m_hWndBoard;
    int m_cx;
    int m_cy;
    const BYTE* m_pWave;
    int m_nWaveId;
    HGLOBAL m_hWaveRes;

private:
    bool DrawClipped(HDC hSourceDC);
};
