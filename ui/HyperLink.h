// A static text control turned into a web link: link colours and an
// underlined font, a hand cursor, a tooltip with the target, and the target
// opened in the browser on a click or the space key.
#pragma once

#include "platform/Afx.h"

// Sets the colours of every link of the process; a hover colour of -1 means
// the system's highlight colour.
void SetLinkColors(COLORREF crLink, COLORREF crActive, COLORREF crVisited, COLORREF crHover);

// Loads the shared link cursor once.
void LoadLinkCursor();

class CHyperLink : public CStatic {
    DECLARE_DYNAMIC(CHyperLink)

public:
    // Style bits
    static const DWORD LinkUnderline = 0x01;
    static const DWORD LinkHoverColor = 0x02;
    static const DWORD LinkFitToText = 0x04;
    static const DWORD LinkFollowOnPress = 0x08;
    static const DWORD LinkFocusOnClick = 0x10;
    static const DWORD LinkSkipCursorLoad = 0x20;
    static const DWORD LinkNoActiveColor = 0x40;

    CHyperLink();
    ~CHyperLink() override;

    void SetUrl(CString strUrl);
    void FollowLink();

    // For tests.
    const CString& GetUrl() const { return m_strUrl; }
    BOOL IsVisited() const { return m_bVisited; }
    BOOL IsActive() const { return m_bActive; }
    BOOL IsHovering() const { return m_bHovering; }
    DWORD GetLinkStyle() const { return m_dwStyle; }
    // Whether the fit to the text still waits for the link to be needed.
    BOOL IsFitPutOff() const { return m_bFitPutOff; }
    CToolTipCtrl& GetToolTip() { return m_tooltip; }

protected:
    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void FitToText();

    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    LRESULT OnNcHitTest(CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    LRESULT OnFitDue(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bActive;
    BOOL m_bHovering;
    BOOL m_bVisited;
    DWORD m_dwStyle;
    CString m_strUrl;
    CFont m_font;
    CToolTipCtrl m_tooltip;
    BOOL m_bFitPutOff;

    BOOL CanBeSeen();
    void FinishFit();
    void FitToolToClient();
};
