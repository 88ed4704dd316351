// The board's mouse and keyboard, the round controller's host and the quit.
#include "app/QuorvelDlg.h"

#include "app/BoardKeys.h"
#include "res/resource.h"
#include "ui/ScoresDlg.h"

namespace {
// Turns mouse and keyboard input into calls on the round controller and carries out what the
// controller asks of its host. A pad counts at the press, while a skin button acts at the release,
// and both input ways meet in RunButtonAction. The controller answers through FlashPad,
// ShowFailure and the timer methods, and OnTimer brings each expiry back to it. AskQuit is the
// shared way out: it stores the settings and destroys the window.
const char* const kSection = "CQuorvelDlg";
}

// Pads are tested before buttons, so a pad wins where both contain the point. The exit button
// gives 4 + 3 = 7.
int CQuorvelDlg::HitTest(CPoint point)
{
    for (int i = 0; i < 4; ++i)
        if (m_pads[i].Contains(point)) return i;
    for (int j = 0; j < 4; ++j)
        if (m_buttons[j].Contains(point)) return HIT_BUTTON + j;
    return HIT_NOTHING;
}

BOOL CQuorvelDlg::PreTranslateMessage(MSG* pMsg)
{
    // The tooltip control sees every message first, even those consumed below. Esc and Enter are
    // then kept from the dialog's own handling, which would turn them into Cancel and OK commands.
    m_tooltip.RelayEvent(pMsg);
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
        AskQuit();
        return TRUE;
    }
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) return TRUE;
    if (OnBoardKey(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// A key is a press of its pad or skin button: a pad counts at the key's
// press as at the mouse button's, a skin button shows pressed while the key
// is down and acts at its release; the arrows move the slider as its own
// keys do. A held key acts once.
bool CQuorvelDlg::OnBoardKey(const MSG* pMsg)
{
    const UINT message = pMsg->message;
    // F10 arrives as a system key even without Alt, so Shift+F10 needs the WM_SYSKEY messages.
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
    if (!down && !up) return false;
    const UINT vk = static_cast<UINT>(pMsg->wParam);
    const UINT flags = HIWORD(pMsg->lParam);
    const BoardKey key = BoardKeyFor(vk, (flags & KF_EXTENDED) != 0, GetKeyState(VK_SHIFT) < 0,
                                     (flags & KF_ALTDOWN) != 0 || GetKeyState(VK_CONTROL) < 0);
    // The release is matched by virtual key, not by its meaning now: if Shift is let go before
    // F10, key is None here, yet the menu still opens.
    if (up) {
        // The release of the key that is down; releases of others pass.
        if (vk != m_nKeyHeld || m_nKeyHeld == 0) return key != BoardKey::None;
        m_nKeyHeld = 0;
        // The state is copied and cleared before acting, because the menu runs its own message
        // loop and further keys can arrive meanwhile.
        const int button = m_nKeyButton;
        const bool menu = m_bKeyMenu;
        ReleaseKeyButton();
        m_bKeyMenu = false;
        if (button >= 0) {
            RunButtonAction(button);
        } else if (menu) {
            CRect client;
            GetClientRect(&client);
            CPoint centre = client.CenterPoint();
            ClientToScreen(&centre);
            TrackMenu(centre);
        }
        return true;
    }
    if (key == BoardKey::None) return false;
    if (flags & KF_REPEAT) return true;
    // A new key replaces the one still down. With Space held, pressing and releasing R replays,
    // and the later release of Space does nothing.
    ReleaseKeyButton();
    m_nKeyHeld = vk;
    m_bKeyMenu = key == BoardKey::Menu;
    if (const int pad = PadOfKey(key); pad >= 0) {
        m_round.PadPressed(pad);
    } else if (const int button = ButtonOfKey(key); button >= 0) {
        m_nKeyButton = button;
        m_buttons[button].Press();
    } else if (key == BoardKey::LevelUp || key == BoardKey::LevelDown) {
        // Sent straight to the slider, the message bypasses PreTranslateMessage and cannot come
        // back here. Up is sent as Right, since a trackbar's own Up key lowers the position.
        m_slider.SendMessage(WM_KEYDOWN, key == BoardKey::LevelUp ? VK_RIGHT : VK_LEFT, 1);
    }
    return true;
}

void CQuorvelDlg::ReleaseKeyButton()
{
    if (m_nKeyButton >= 0) m_buttons[m_nKeyButton].Release();
    m_nKeyButton = -1;
}

void CQuorvelDlg::OnCancel()
{
    // The base class is not called: its EndDialog would only hide a modeless dialog, not destroy
    // it.
    AskQuit();
}

void CQuorvelDlg::AskQuit()
{
    if (MessageBox("Do you want to quit Quorvel 1.0.0.1", "Question", MB_ICONQUESTION | MB_YESNO) != IDYES) return;
    CWinApp* app = AfxGetApp();
    app->WriteProfileInt(kSection, "TopMost", m_bTopMost ? 1 : 0);
    // Has to be read before DestroyWindow, which takes the slider with it.
    app->WriteProfileInt(kSection, "Level", static_cast<int>(m_slider.SendMessage(TBM_GETPOS)));
    m_rgnDrag.DeleteObject();
    m_round.Discard();
    DestroyCursor(m_hHandCursor);
    DestroyWindow();
}

LRESULT CQuorvelDlg::OnNcHitTest(CPoint point)
{
    CPoint client = point;
    ScreenToClient(&client);
    // The region is in client coordinates, the message in screen ones. HTCAPTION lets Windows move
    // the board by this area. The handle is null until BuildDragRegion has run and again once
    // AskQuit has deleted it.
    if (m_rgnDrag.GetSafeHandle() && m_rgnDrag.PtInRegion(client)) return HTCAPTION;
    return CDialog::OnNcHitTest(point);
}

BOOL CQuorvelDlg::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(m_hArrowCursor);
    return TRUE;
}

void CQuorvelDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    const int hit = HitTest(point);
    ::SetCursor(hit == HIT_NOTHING ? m_hArrowCursor : m_hHandCursor);
    // While the mouse is held, the button under the pointer shows pressed and the others released,
    // so sliding off a button cancels it.
    if (!m_bMouseDown || nFlags == 0) return;
    for (int j = 0; j < 4; ++j) {
        if (hit == HIT_BUTTON + j) m_buttons[j].Press();
        else m_buttons[j].Release();
    }
}

void CQuorvelDlg::OnLButtonDown(UINT, CPoint point)
{
    m_bMouseDown = true;
    // With the capture the release reaches OnLButtonUp even outside the shaped window.
    SetCapture();
    for (int i = 0; i < 4; ++i) {
        if (m_pads[i].Contains(point)) {
            m_round.PadPressed(i);
            return;
        }
    }
    for (int j = 0; j < 4; ++j) {
        if (m_buttons[j].Contains(point)) {
            m_buttons[j].Press();
            return;
        }
    }
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

void CQuorvelDlg::OnLButtonUp(UINT, CPoint point)
{
    if (!m_bMouseDown) return;
    // Cleared before the action, which may open a box or destroy the window. The action belongs to
    // the button under the release: pressing Start and letting go over Repeat replays.
    m_bMouseDown = false;
    ReleaseCapture();
    for (int j = 0; j < 4; ++j) {
        if (m_buttons[j].Contains(point)) {
            m_buttons[j].Release();
            RunButtonAction(j);
            return;
        }
    }
}

void CQuorvelDlg::RunButtonAction(int button)
{
    switch (button) {
    case BUTTON_REPEAT: m_round.Replay(); break;
    case BUTTON_START: m_round.NewGame(); break;
    case BUTTON_SCORE: ViewScores(); break;
    case BUTTON_EXIT: AskQuit(); break;
    default: break;
    }
}

void CQuorvelDlg::OnTimer(UINT_PTR nIDEvent)
{
    // Windows timers repeat, so TimerExpired stops the timer itself before it goes on.
    m_round.TimerExpired(static_cast<int>(nIDEvent));
}

void CQuorvelDlg::ViewScores()
{
    CScoresDlg dlg;
    dlg.ShowScores(m_szStartDir, static_cast<int>(m_slider.SendMessage(TBM_GETPOS)));
    m_slider.InvalidateRect(nullptr, TRUE);
}

void CQuorvelDlg::FlashPad(int pad)
{
    m_access.SetLit(pad, true);
    m_pads[pad].Flash();
    m_access.SetLit(pad, false);
}

void CQuorvelDlg::ShowFailure(int pad)
{
    // The pad passed in is the one the sequence expected, not the one the player pressed.
    m_access.SetLit(pad, true);
    m_pads[pad].Light();
    m_soundFail.Play();
    m_pads[pad].Restore();
    m_access.SetLit(pad, false);
}

void CQuorvelDlg::FlashPadFanfare(int pad)
{
    m_access.SetLit(pad, true);
    m_pads[pad].FlashWith(m_soundFanfare.GetData(), m_soundFanfare.GetId());
    m_access.SetLit(pad, false);
}

void CQuorvelDlg::StartTimer(int id, int milliseconds)
{
    // Setting an id that is already running restarts it with the new period. At level 0 the wait
    // for a first press is 10 * 300 = 3000 ms.
    SetTimer(static_cast<UINT_PTR>(id), static_cast<UINT>(milliseconds), nullptr);
}

void CQuorvelDlg::StopTimer(int id)
{
    KillTimer(static_cast<UINT_PTR>(id));
}

int CQuorvelDlg::GetLevel()
{
    // Read afresh at each call: moving the slider during a game changes the pace of the next
    // timer, but not the length of the sequence, which NewGame has fixed.
    return static_cast<int>(m_slider.SendMessage(TBM_GETPOS));
}

void CQuorvelDlg::ReportWin(int seconds, int level)
{
    CScoresDlg dlg;
    dlg.EnterScore(m_szStartDir, seconds, level);
    m_slider.InvalidateRect(nullptr, TRUE);
}
