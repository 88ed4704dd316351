// The keyboard as the dialog manager sees it: Qt's key events turned into
// key and character messages (system keys with Alt and F10, the number pad,
// extended keys, held keys), and, on the game's own dialog templates, Tab and
// Shift+Tab, the arrows in a group, mnemonics with Alt and alone, Enter and
// Esc.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "platform/Windows.h"
#include "platform/internal/WindowObject.h"
#include "res/resource.h"

using dialogtest::Pump;

namespace {

// ---------------------------------------------------------------- key messages

struct KeyMessage {
    // Tells the four forms apart: key or character, plain or system. Alt+U must give WM_SYSKEYDOWN
    // and WM_SYSCHAR where U alone gives WM_KEYDOWN and WM_CHAR.
    UINT message;
    // A virtual key code in key messages but a character code in character messages, so one press
    // of U records 'U' first and 'u' second.
    WPARAM wParam;
    // The low byte of this word is where the scan code sits, so an expected 0 also asks for a scan
    // code of 0. The repeat count is in the other word and is not compared.
    UINT flags;  // HIWORD(lParam)
    bool operator==(const KeyMessage& other) const
    {
        return message == other.message && wParam == other.wParam && flags == other.flags;
    }
};

// Found by GoogleTest when a comparison of two lists fails. A press of U prints as {0x100, 0x55,
// 0x0}; std::dec at the end keeps later numbers on the same stream decimal.
std::ostream& operator<<(std::ostream& out, const KeyMessage& m)
{
    return out << "{0x" << std::hex << m.message << ", 0x" << m.wParam << ", 0x" << m.flags << std::dec << "}";
}

// KeyRecorder is a plain function without access to a test's locals, so the messages collect here.
// Clear it before sending an event, or the messages of the event before are compared too.
std::vector<KeyMessage> g_keys;

LRESULT KeyRecorder(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // This range takes in the character messages and the system forms as well as key down and up.
    // The cast to DWORD first keeps the low 32 bits of a 64-bit lParam, from which HIWORD then
    // takes bits 16 to 31.
    if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST)
        g_keys.push_back({msg, wParam, HIWORD(static_cast<DWORD>(lParam))});
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// One Qt key event with the complete, ordered list of messages it must cause. An empty list means
// the event must cause none.
struct TranslationCase {
    const char* name;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    // UTF-8, what Qt says the key typed. It doesn't always lead to a WM_CHAR: the number pad's
    // Enter carries a carriage return, yet its row expects the key message alone.
    const char* text;
    bool autoRepeat;
    std::vector<KeyMessage> expected;
};

// Sends made-up Qt events straight to the widget behind a window whose procedure records key
// messages. The first table checks single events; the second is one continuous sequence in which
// the event times matter.
TEST(KeyTranslation, QtKeyEventsBecomeTheMessagesWindowsSends)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = &KeyRecorder;
    wc.lpszClassName = "KeyRecorder";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "KeyRecorder", "keys", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
    // Stops the test here on failure, since the steps below need a real window and its widget.
    ASSERT_NE(hwnd, nullptr);
    Pump();
    SetFocus(hwnd);
    QWidget* widget = platform::WidgetOf(hwnd);
    ASSERT_NE(widget, nullptr);

    const UINT ext = KF_EXTENDED;
    const UINT alt = KF_ALTDOWN;
    // Windows marks a released key as having been down before, so a release carries both bits:
    // 0x8000 | 0x4000 = 0xC000, and with Alt held 0xE000.
    const UINT up = KF_UP | KF_REPEAT;
    const auto press = QEvent::KeyPress;
    const auto release = QEvent::KeyRelease;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    // Keypad rows come in pairs with the ordinary key: Home is extended in its own block and plain
    // on the number pad. Enter is the other way round, extended when it comes from the pad.
    const TranslationCase cases[] = {
        {"a letter and its character", press, Qt::Key_U, none, "u", false, {{WM_KEYDOWN, 'U', 0}, {WM_CHAR, 'u', 0}}},
        {"its release", release, Qt::Key_U, none, "u", false, {{WM_KEYUP, 'U', up}}},
        {"Alt with a letter is a system key", press, Qt::Key_U, Qt::AltModifier, "u", false,
         {{WM_SYSKEYDOWN, 'U', alt}, {WM_SYSCHAR, 'u', alt}}},
        {"Alt's release of it", release, Qt::Key_U, Qt::AltModifier, "u", false, {{WM_SYSKEYUP, 'U', alt | up}}},
        {"Ctrl+Alt (AltGr) types", press, Qt::Key_Q, Qt::AltModifier | Qt::ControlModifier, "@", false,
         {{WM_KEYDOWN, 'Q', 0}, {WM_CHAR, '@', 0}}},
        {"F10 is a system key alone", press, Qt::Key_F10, none, "", false, {{WM_SYSKEYDOWN, VK_F10, 0}}},
        {"Shift+F10 too", press, Qt::Key_F10, Qt::ShiftModifier, "", false, {{WM_SYSKEYDOWN, VK_F10, 0}}},
        {"the Menu key", press, Qt::Key_Menu, none, "", false, {{WM_KEYDOWN, VK_APPS, ext}}},
        {"a digit of the row", press, Qt::Key_7, none, "7", false, {{WM_KEYDOWN, '7', 0}, {WM_CHAR, '7', 0}}},
        {"a digit of the number pad", press, Qt::Key_7, keypad, "7", false,
         {{WM_KEYDOWN, VK_NUMPAD7, 0}, {WM_CHAR, '7', 0}}},
        {"the number pad's 7 without Num Lock", press, Qt::Key_Home, keypad, "", false, {{WM_KEYDOWN, VK_HOME, 0}}},
        {"Home of its own block", press, Qt::Key_Home, none, "", false, {{WM_KEYDOWN, VK_HOME, ext}}},
        {"the number pad's 3 without Num Lock", press, Qt::Key_PageDown, keypad, "", false,
         {{WM_KEYDOWN, VK_NEXT, 0}}},
        {"an arrow", press, Qt::Key_Right, none, "", false, {{WM_KEYDOWN, VK_RIGHT, ext}}},
        {"the number pad's Enter", press, Qt::Key_Enter, keypad, "\r", false, {{WM_KEYDOWN, VK_RETURN, ext}}},
        {"a held key repeats its press", press, Qt::Key_2, none, "2", true,
         {{WM_KEYDOWN, '2', KF_REPEAT}, {WM_CHAR, '2', KF_REPEAT}}},
        {"but not its release", release, Qt::Key_2, none, "2", true, {}},
        {"a key Windows has no name for", press, Qt::Key_VolumeUp, none, "", false, {}},
    };
    for (const TranslationCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_keys.clear();
        // Events built this way have a timestamp of 0. In the table a press of Alt+U follows the
        // release of U, both at 0, and must still count as a new press without KF_REPEAT.
        QKeyEvent event(c.type, c.key, c.modifiers, QString::fromUtf8(c.text), c.autoRepeat);
        // Delivered synchronously, so g_keys is complete when this returns and no event loop has
        // to run.
        QApplication::sendEvent(widget, &event);
        EXPECT_EQ(g_keys, c.expected);
    }
    // X repeats a held key as a release and a press at one server time; a
    // press that comes so is a repeat even where Qt did not tell it one.
    const struct {
        // The rows depend on each other. The release and the press at 900 have no gap, so that
        // press gets KF_REPEAT; from 940 to 960 there is a gap of 20, so the last press is a fresh
        // one. The release at 900 is still reported as WM_KEYUP.
        QEvent::Type type;
        ulong time;
        std::vector<KeyMessage> expected;
    } timed[] = {
        {press, 500, {{WM_KEYDOWN, VK_RIGHT, ext}}},
        {release, 900, {{WM_KEYUP, VK_RIGHT, ext | up}}},
        {press, 900, {{WM_KEYDOWN, VK_RIGHT, ext | KF_REPEAT}}},
        {release, 940, {{WM_KEYUP, VK_RIGHT, ext | up}}},
        {press, 960, {{WM_KEYDOWN, VK_RIGHT, ext}}},  // pressed again
    };
    for (const auto& t : timed) {
        SCOPED_TRACE(t.time);
        g_keys.clear();
        // The auto-repeat argument keeps its default of false, so a KF_REPEAT in the result can
        // come from the timestamps alone.
        QKeyEvent event(t.type, Qt::Key_Right, Qt::NoModifier);
        event.setTimestamp(t.time);
        QApplication::sendEvent(widget, &event);
        EXPECT_EQ(g_keys, t.expected);
    }
    DestroyWindow(hwnd);
    Pump();
}

// Checks how the marked letter is found in a control's text: a doubled & is a literal character
// and is skipped as a pair, and the first single & marks what follows it.
TEST(KeyTranslation, MnemonicLetters)
{
    const struct {
        const char* text;
        // In the case the text has, so "E&xit" gives a small x; 0 when nothing is marked. In
        // "&&Both && &Last" two pairs are skipped before the mark on L.
        char letter;
    } cases[] = {
        {"&Use my mail client", 'U'}, {"E&xit", 'x'},       {"Idea && programming:", 0},
        {"&&Both && &Last", 'L'},     {"No mark", 0},       {"Ends with &", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::MnemonicOf(c.text), c.letter);
    }
    // A null text is allowed and has no mark, just like a text without &.
    EXPECT_EQ(platform::MnemonicOf(nullptr), 0);
}

// ---------------------------------------------------------------- the dialog manager

std::vector<int> g_commands;

// Notes the ids of clicked controls and leaves the dialog open, so a test can look at focus and
// check marks after a command. Other notifications, such as those of an edit whose text changed,
// return FALSE.
INT_PTR CommandRecorder(HWND, UINT msg, WPARAM wParam, LPARAM)
{
    // TRUE lets the dialog manager set the first focus itself, which
    // TheFirstFocusIsTheFirstUsableTabStop relies on.
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        g_commands.push_back(LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// One key for the dialog: a press (VK_...), or with chr a character, typed
// with Alt when alt is set.
struct Key {
    // Read only while chr is 0; a character key leaves it 0.
    WPARAM vk;
    // Not part of the message itself: Type holds the key down through QTest while the message is
    // handled.
    bool shift = false;
    char chr = 0;
    // Has an effect only together with chr, where it turns WM_CHAR into WM_SYSCHAR.
    bool alt = false;
};

Key Press(WPARAM vk) { return Key{vk}; }
Key ShiftPress(WPARAM vk) { return Key{vk, true}; }
Key Alt(char c) { return Key{0, false, c, true}; }
Key Letter(char c) { return Key{0, false, c, false}; }

// Opens dialogs with CommandRecorder as their procedure and hands single keys to IsDialogMessageA,
// without a message loop. Effects are read back from the focus, the check marks and g_commands.
class DialogKeysTest : public ::testing::Test {
protected:
    void SetUp() override { g_commands.clear(); }
    void TearDown() override
    {
        // Tests destroy most dialogs themselves and leave the handles in the list, so IsWindow has
        // to sort out those already gone. What is left is what a test gave up on halfway.
        for (HWND w : m_windows)
            if (IsWindow(w)) DestroyWindow(w);
        Pump();
    }
    HWND Open(int id)
    {
        return Open(platform::FindDialogTemplate(id));
    }
    // Takes a template built in a test as well as one of the game's. The dialog is modeless and
    // without an owner, so this returns with the dialog on screen and the test goes on.
    HWND Open(const DialogTemplate* t)
    {
        HWND dialog = CreateDialogIndirectParamA(nullptr, t, nullptr, &CommandRecorder, 0);
        m_windows.push_back(dialog);
        ShowWindow(dialog, SW_SHOW);
        Pump();
        return dialog;
    }
    // The key as IsDialogMessage gets it from the focused control; whether
    // the dialog manager took it.
    static BOOL Type(HWND dialog, const Key& key)
    {
        MSG msg{};
        msg.hwnd = GetFocus();
        if (key.chr) {
            msg.message = key.alt ? WM_SYSCHAR : WM_CHAR;
            // The step through unsigned char keeps a character above 127 from turning into a huge
            // value by sign extension.
            msg.wParam = static_cast<unsigned char>(key.chr);
            // Bit 29 says that Alt is down: 0x2000 moved up 16 bits is 0x20000000, and the 1 is
            // the repeat count, giving 0x20000001.
            msg.lParam = key.alt ? (static_cast<LPARAM>(KF_ALTDOWN) << 16) | 1 : 1;
        } else {
            msg.message = WM_KEYDOWN;
            msg.wParam = key.vk;
            msg.lParam = 1;
        }
        QWindow* window = platform::WidgetOf(dialog)->windowHandle();
        // A MSG has no field for Shift, so the key must really be down while the dialog manager
        // decides which way Tab goes.
        if (key.shift) QTest::keyPress(window, Qt::Key_Shift, Qt::ShiftModifier);
        const BOOL taken = IsDialogMessageA(dialog, &msg);
        // The result is kept first and Shift let go whatever it was; a Shift left down would turn
        // the next Tab of a walk around.
        if (key.shift) QTest::keyRelease(window, Qt::Key_Shift);
        return taken;
    }
    // Ids make failures readable, but controls that share IDC_STATIC cannot be told apart this
    // way.
    static int Focused() { return GetDlgCtrlID(GetFocus()); }
    static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
    std::vector<HWND> m_windows;
};

// A walk of keys through a dialog: after each key, where the focus is.
struct Walk {
    const char* name;
    int dialog;
    int startFocus;
    std::vector<Key> keys;
    // One control id for each entry in keys, taken right after that key.
    std::vector<int> focus;
};

// Walks run past the last stop so that wrapping is covered too: in the mail question OK, Cancel,
// the check box and OK again. With a single stop, as in the about box, the focus stays where it
// is.
TEST_F(DialogKeysTest, TabAndShiftTabVisitTheTabStopsInTemplateOrder)
{
    const Walk walks[] = {
        {"mail question, Tab", IDD_MAILQUESTION, IDOK,
         {Press(VK_TAB), Press(VK_TAB), Press(VK_TAB)}, {IDCANCEL, IDC_DONT_ASK, IDOK}},
        {"mail question, Shift+Tab", IDD_MAILQUESTION, IDOK,
         {ShiftPress(VK_TAB), ShiftPress(VK_TAB), ShiftPress(VK_TAB)}, {IDC_DONT_ASK, IDCANCEL, IDOK}},
        // Send is disabled until an address is typed.
        {"mail dialog, Tab", IDD_SENDMAIL, IDCANCEL,
         {Press(VK_TAB), Press(VK_TAB), Press(VK_TAB), Press(VK_TAB)},
         {IDC_MAIL_TO, IDC_MAIL_SUBJECT, IDC_MAIL_TEXT, IDCANCEL}},
        {"mail dialog, Shift+Tab out of the text", IDD_SENDMAIL, IDC_MAIL_TEXT,
         {ShiftPress(VK_TAB), ShiftPress(VK_TAB)}, {IDC_MAIL_SUBJECT, IDC_MAIL_TO}},
        {"name dialog", IDD_NAME, IDC_NAME, {Press(VK_TAB), Press(VK_TAB), Press(VK_TAB)}, {IDOK, IDCANCEL, IDC_NAME}},
        {"about box: only its OK", IDD_ABOUTBOX, IDOK, {Press(VK_TAB), ShiftPress(VK_TAB)}, {IDOK, IDOK}},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.name);
        HWND dialog = Open(w.dialog);
        // Replaces the first focus the dialog manager chose, so a walk can begin at a chosen
        // control.
        SetFocus(GetDlgItem(dialog, w.startFocus));
        std::vector<int> seen;
        for (const Key& k : w.keys) {
            EXPECT_TRUE(Type(dialog, k));
            seen.push_back(Focused());
        }
        EXPECT_EQ(seen, w.focus);
        // Moving by Tab must not press a button on the way.
        EXPECT_TRUE(g_commands.empty());
        DestroyWindow(dialog);
    }
}

TEST_F(DialogKeysTest, TheFirstFocusIsTheFirstUsableTabStop)
{
    // The mail dialog starts on Cancel because its Send, which is IDOK, is disabled at first. The
    // name dialog starts on its edit, not on OK.
    const struct {
        int dialog;
        int focus;
    } cases[] = {{IDD_MAILQUESTION, IDOK}, {IDD_SENDMAIL, IDCANCEL}, {IDD_NAME, IDC_NAME}, {IDD_SCORES, IDOK},
                 {IDD_ABOUTBOX, IDOK}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        HWND dialog = Open(c.dialog);
        EXPECT_EQ(Focused(), c.focus);
        DestroyWindow(dialog);
    }
}

// The mail question: its controls form one group (no WS_GROUP anywhere), so
// the arrows walk all of them but the group boxes, and selecting a radio
// button by arrow checks it; both radio buttons mark the U.
struct RadioCase {
    // The keys are pressed one after the other, and the fields after them give the state once the
    // last one is handled.
    const char* name;
    int startFocus;
    std::vector<Key> keys;
    int focus;
    bool homePage;
    bool mailClient;
    bool dontAsk;
};

// From OK the third Down lands on the mail client, having passed the home page, so the check mark
// has moved along twice by then. The mnemonic cases share one letter between two controls: each
// further U goes on to the next match and then back to the first.
TEST_F(DialogKeysTest, MailQuestionChoicesByArrowsAndByTheirMnemonic)
{
    const RadioCase cases[] = {
        {"Down from OK reaches the choices", IDOK, {Press(VK_DOWN), Press(VK_DOWN), Press(VK_DOWN)},
         IDC_USE_MAILCLIENT, false, true, false},
        {"on to the check box, which an arrow leaves as it is", IDC_USE_MAILCLIENT, {Press(VK_DOWN)}, IDC_DONT_ASK,
         false, true, false},
        {"and past the group box back to OK", IDC_DONT_ASK, {Press(VK_RIGHT)}, IDOK, true, false, false},
        {"Up from OK wraps to the check box", IDOK, {Press(VK_UP)}, IDC_DONT_ASK, true, false, false},
        {"Up from the mail client selects the home page", IDC_USE_MAILCLIENT, {Press(VK_UP)}, IDC_USE_HOMEPAGE,
         true, false, false},
        {"Alt+U from OK selects the first U", IDOK, {Alt('u')}, IDC_USE_HOMEPAGE, true, false, false},
        {"Alt+U again the second", IDOK, {Alt('u'), Alt('U')}, IDC_USE_MAILCLIENT, false, true, false},
        {"and round again", IDOK, {Alt('u'), Alt('u'), Alt('u')}, IDC_USE_HOMEPAGE, true, false, false},
        {"the letter alone off an edit", IDOK, {Letter('u'), Letter('u')}, IDC_USE_MAILCLIENT, false, true, false},
        {"Space is no mnemonic", IDC_USE_MAILCLIENT, {Letter(' ')}, IDC_USE_MAILCLIENT, false, true, false},
    };
    for (const RadioCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND dialog = Open(IDD_MAILQUESTION);
        // Gives each case the same start, with the home page chosen. The next line moves the
        // choice when the case starts on the mail client, so that focus and check mark agree.
        CheckRadioButton(dialog, IDC_USE_HOMEPAGE, IDC_USE_MAILCLIENT, IDC_USE_HOMEPAGE);
        if (c.startFocus == IDC_USE_MAILCLIENT) CheckRadioButton(dialog, IDC_USE_HOMEPAGE, IDC_USE_MAILCLIENT, c.startFocus);
        SetFocus(GetDlgItem(dialog, c.startFocus));
        // Cleared after the setup, so the list holds what the keys caused.
        g_commands.clear();
        for (const Key& k : c.keys) {
            const BOOL taken = Type(dialog, k);
            // Space is the one key in the table that must be passed on. A virtual key has chr 0,
            // which differs from a space, so it is expected to be taken.
            EXPECT_EQ(taken != FALSE, k.chr != ' ');
        }
        EXPECT_EQ(Focused(), c.focus);
        EXPECT_EQ(Checked(dialog, IDC_USE_HOMEPAGE), c.homePage);
        EXPECT_EQ(Checked(dialog, IDC_USE_MAILCLIENT), c.mailClient);
        EXPECT_EQ(Checked(dialog, IDC_DONT_ASK), c.dontAsk);
        // A selection by key is a click: the dialog hears it.
        for (int id : g_commands) {
            EXPECT_TRUE(id == IDC_USE_HOMEPAGE || id == IDC_USE_MAILCLIENT) << id;
        }
        DestroyWindow(dialog);
    }
}

// Enter presses the default button (or the focused push button), Esc
// cancels, mnemonics press their buttons; what an edit types stays its own.
struct CommandCase {
    const char* name;
    int dialog;
    int startFocus;
    const char* to;  // the mail dialog's To text, which enables Send
    Key key;
    // False means the message is left for the control itself, as with Enter in the multi-line mail
    // text.
    bool taken;
    std::vector<int> commands;
};

// Two rows differ on a disabled Send: Enter is taken but gives no command, while Alt+S is not even
// taken, since a disabled button is no target for a mnemonic.
TEST_F(DialogKeysTest, EnterEscAndMnemonicsPressTheirButtons)
{
    const CommandCase cases[] = {
        {"Enter in the name", IDD_NAME, IDC_NAME, nullptr, Press(VK_RETURN), true, {IDOK}},
        {"Esc in the name", IDD_NAME, IDC_NAME, nullptr, Press(VK_ESCAPE), true, {IDCANCEL}},
        {"Enter on Cancel presses Cancel", IDD_NAME, IDCANCEL, nullptr, Press(VK_RETURN), true, {IDCANCEL}},
        {"Enter in To before an address beeps", IDD_SENDMAIL, IDC_MAIL_TO, "anna", Press(VK_RETURN), true, {}},
        {"Enter in To sends once enabled", IDD_SENDMAIL, IDC_MAIL_TO, "anna@example.com", Press(VK_RETURN), true,
         {IDOK}},
        {"Enter in Subject too", IDD_SENDMAIL, IDC_MAIL_SUBJECT, "anna@example.com", Press(VK_RETURN), true, {IDOK}},
        {"Enter in the text is a new line", IDD_SENDMAIL, IDC_MAIL_TEXT, "anna@example.com", Press(VK_RETURN), false,
         {}},
        {"Alt+S sends", IDD_SENDMAIL, IDC_MAIL_TEXT, "anna@example.com", Alt('s'), true, {IDOK}},
        {"Alt+S of a disabled Send does nothing", IDD_SENDMAIL, IDC_MAIL_TO, "anna", Alt('s'), false, {}},
        {"Alt+C cancels", IDD_SENDMAIL, IDC_MAIL_TO, nullptr, Alt('c'), true, {IDCANCEL}},
        {"c alone in an edit is typed", IDD_SENDMAIL, IDC_MAIL_TO, nullptr, Letter('c'), false, {}},
        {"c alone on a button cancels", IDD_SENDMAIL, IDCANCEL, nullptr, Letter('c'), true, {IDCANCEL}},
        {"Esc in the mail dialog", IDD_SENDMAIL, IDC_MAIL_TEXT, nullptr, Press(VK_ESCAPE), true, {IDCANCEL}},
        {"Enter on a choice is OK", IDD_MAILQUESTION, IDC_USE_HOMEPAGE, nullptr, Press(VK_RETURN), true, {IDOK}},
        {"Esc is Abbrechen", IDD_MAILQUESTION, IDOK, nullptr, Press(VK_ESCAPE), true, {IDCANCEL}},
        {"Enter on the owner-drawn OK", IDD_SCORES, IDOK, nullptr, Press(VK_RETURN), true, {IDOK}},
        {"Esc in the table", IDD_SCORES, IDOK, nullptr, Press(VK_ESCAPE), true, {IDCANCEL}},
        {"Enter in the about box", IDD_ABOUTBOX, IDOK, nullptr, Press(VK_RETURN), true, {IDOK}},
        {"a letter no control marks", IDD_ABOUTBOX, IDOK, nullptr, Alt('q'), false, {}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND dialog = Open(c.dialog);
        if (c.to) {
            // What OnToChange does when the To text looks like an address.
            SetDlgItemTextA(dialog, IDC_MAIL_TO, c.to);
            EnableWindow(GetDlgItem(dialog, IDOK), std::string(c.to).find('@') != std::string::npos);
        }
        SetFocus(GetDlgItem(dialog, c.startFocus));
        g_commands.clear();
        EXPECT_EQ(Type(dialog, c.key) != FALSE, c.taken);
        EXPECT_EQ(g_commands, c.commands);
        DestroyWindow(dialog);
    }
}

// Builds its own template, as the order of the items decides here: a label or group box cannot
// take the focus, so its mark passes on to a control that comes later.
TEST_F(DialogKeysTest, AStaticsMnemonicMovesToTheControlAfterIt)
{
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
    const DialogItemTemplate items[] = {
        {kChild | SS_LEFT, 0, 5, 5, 40, 8, IDC_STATIC, WC_STATICA, "&Name:"},
        {kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 50, 5, 100, 14, 10, WC_EDITA, ""},
        {kChild | SS_LEFT | SS_NOPREFIX, 0, 5, 25, 40, 8, IDC_STATIC, WC_STATICA, "&Mail:"},
        {kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 50, 25, 100, 14, 11, WC_EDITA, ""},
        {kChild | BS_GROUPBOX, 0, 2, 40, 150, 30, IDC_STATIC, WC_BUTTONA, "&Options"},
        {kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 8, 50, 80, 10, 12, WC_BUTTONA, "&Keep"},
        {kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 5, 75, 50, 14, IDOK, WC_BUTTONA, "OK"},
        {kChild | BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0, 60, 75, 50, 14, 13, WC_BUTTONA, "&Off"},
    };
    // Holds a pointer to items, so the array must live as long as this template is used, here to
    // the end of the test.
    const DialogTemplate t = {WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
                              0,
                              10,
                              10,
                              160,
                              95,
                              "Marks",
                              "MS Sans Serif",
                              8,
                              items,
                              static_cast<int>(std::size(items))};
    const struct {
        const char* name;
        Key key;
        bool taken;
        int focus;
        bool kept;
    } cases[] = {
        {"a static's mark focuses the edit after it", Alt('n'), true, 10, false},
        {"a static without prefixes has no mark", Alt('m'), false, IDOK, false},
        // The disabled button after OK marks the O too.
        {"a group box's mark focuses the next tab stop", Alt('o'), true, 12, false},
        {"a check box's mark toggles it", Alt('k'), true, 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND dialog = Open(&t);
        // Mnemonics are looked up starting from the focused control. OK is a button, has no mark
        // of its own and is a visible place to stay when nothing matches.
        SetFocus(GetDlgItem(dialog, IDOK));
        EXPECT_EQ(Type(dialog, c.key) != FALSE, c.taken);
        EXPECT_EQ(Focused(), c.focus);
        EXPECT_EQ(Checked(dialog, 12), c.kept);
        DestroyWindow(dialog);
    }
    // Through the real input, in a modal dialog: Alt+N typed in the other
    // edit moves to the first and types nothing; K alone there is typed.
    std::string typed;
    int focus = 0;
    // Must be set up before the modal call, which doesn't return until EndDialog. The references
    // to typed and focus are good because both outlive that run.
    dialogtest::WhenDialogShows([&](HWND shown) {
        SetFocus(GetDlgItem(shown, 11));
        QTest::keyClick(platform::WidgetOf(GetFocus()), Qt::Key_N, Qt::AltModifier);
        focus = Focused();
        // GetFocus is asked again because Alt+N has moved the focus; a widget remembered from
        // before would put the K into the wrong edit.
        QTest::keyClick(platform::WidgetOf(GetFocus()), Qt::Key_K);
        char text[16] = {};
        GetDlgItemTextA(shown, 11, text, sizeof(text));
        typed = text;
        GetDlgItemTextA(shown, 10, text, sizeof(text));
        typed += std::string("|") + text;
        // Without this the modal call below would not return.
        EndDialog(shown, IDOK);
    });
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &t, nullptr, &CommandRecorder, 0), IDOK);
    EXPECT_EQ(focus, 10);
    // Left of the bar is edit 11, where the N must not appear; right of it is edit 10, which got
    // the K although the check box marks that letter.
    EXPECT_EQ(typed, "|k");
}

}  // namespace
