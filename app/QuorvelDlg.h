// The board: a shaped modeless dialog painted by its pads and skin buttons,
// the host of the round controller.
#pragma once

#include "core/QuorvelRound.h"
#include "platform/Afx.h"
#include "skin/ResultCodes.h"
#include "skin/SkinAccessible.h"
#include "skin/SkinButton.h"
#include "skin/SkinPad.h"
#include "skin/WaveSound.h"
#include "ui/HyperLink.h"

class CQuorvelDlg : public CDialog, public CQuorvelRoundHost {
public:
    CQuorvelDlg();
    ~CQuorvelDlg() override;

    // Creates the hidden window, shapes it, loads everything and shows it;
    // RESULT_OK or the code of the first step that failed.
    int CreateBoard();
    void ShowError(int code);

    void AskQuit();
    void ViewScores();

    // Round controller host
    void FlashPad(int pad) override;
    void ShowFailure(int pad) override;
    void FlashPadFanfare(int pad) override;
    void StartTimer(int id, int milliseconds) override;
    void StopTimer(int id) override;
    int GetLevel() override;
    void ReportWin(int seconds, int level) override;

    // For tests and the board's own commands.
    CQuorvelRound& GetRound() { return m_round; }
    CSkinPad& GetPad(int i) { return m_pads[i]; }
    CSkinButton& GetButton(int j) { return m_buttons[j]; }
    CSliderCtrl& GetSlider() { return m_slider; }
    const char* GetStartDir() const { return m_szStartDir; }
    bool IsTopMost() const { return m_bTopMost; }
    CHyperLink& GetLink() { return m_link; }
    // The maker's page of that path on the web site the settings name.
    CString GetMakerPage(LPCSTR path) const;
    bool IsMouseDown() const { return m_bMouseDown; }
    // What lies under a client point: a pad 0..3, a skin button (4 + its
    // index), or -1.
    int HitTest(CPoint point);
    static const int HIT_NOTHING = -1;
    static const int HIT_BUTTON = 4;

    // Skin buttons by index
    static const int BUTTON_REPEAT = 0;
    static const int BUTTON_START = 1;
    static const int BUTTON_SCORE = 2;
    static const int BUTTON_EXIT = 3;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    void OnPaint();
    HCURSOR OnQueryDragIcon();
    LRESULT OnNcHitTest(CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnTimer(UINT_PTR nIDEvent);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    BOOL OnEraseBkgnd(CDC* pDC);
    LRESULT OnGetObject(WPARAM wParam, LPARAM lParam);
    void OnExit();
    void OnTopmost();
    void OnAbout();
    void OnViewScores();
    void OnWebPage();
    void OnSendToFriend();
    DECLARE_MESSAGE_MAP()

private:
    int SetBoardRegion();
    bool BuildDragRegion();
    int PaintBoard();
    void RunButtonAction(int button);
    // A key of the board's own (BoardKeys.h): true when it was one.
    bool OnBoardKey(const MSG* pMsg);
    void ReleaseKeyButton();
    // The popup menu with its top-left corner at that screen point.
    void TrackMenu(CPoint screen);

    CHyperLink m_link;
    CSliderCtrl m_slider;
    CToolTipCtrl m_tooltip;
    HICON m_hIcon;
    CBrush m_brush;
    bool m_bTopMost;
    CQuorvelRound m_round;
    CWaveSound m_soundFail;
    CWaveSound m_soundFanfare;
    HCURSOR m_hHandCursor;
    HCURSOR m_hArrowCursor;
    CRgn m_rgnDrag;
    CSkinButton m_buttons[4];
    CSkinPad m_pads[4];
    CSkinAccessible m_access;  // the pads and skin buttons for assistive tools
    bool m_bMouseDown;
    char m_szStartDir[256];
    bool m_bPaintFailed;
    UINT m_nKeyHeld;      // the virtual key of the board's key that is down, 0 for none
    bool m_bKeyMenu;      // that key opens the menu at its release
    int m_nKeyButton;     // the skin button that key shows pressed, or -1
};
