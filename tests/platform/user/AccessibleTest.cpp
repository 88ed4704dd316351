// What assistive tools read of the layer's windows through Qt's
// accessibility, in process: the game's dialog templates by role and name,
// with a tool listening and without one (Qt 6.8 makes interfaces while a
// widget is made, before the layer knows it as a window), annotations
// (names, a slider's value map, links), the simple elements of a window's
// IAccessible with their announced state changes, and controls that the
// window region hides, whose focus is their window's. Mostly as under a
// screen reader (Qt's update handler stands in for the bridge), so Qt makes
// interfaces while the windows are being set up. Qt hands events to an
// active bridge only, which the offscreen platform has not: what a tool
// hears is proved end to end (tests/e2e/a11y.sh).
#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "platform/Windows.h"
#include "platform/internal/WindowObject.h"
#include "res/resource.h"

using dialogtest::Pump;

namespace {

struct Seen {
    QAccessible::Role role;
    std::string name;
};

std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{" << s.role << ", \"" << s.name << "\"}";
}
bool operator==(const Seen& a, const Seen& b)
{
    return a.role == b.role && a.name == b.name;
}

QAccessibleInterface* Of(HWND hwnd)
{
    return QAccessible::queryAccessibleInterface(platform::WidgetOf(hwnd));
}

std::vector<Seen> Children(QAccessibleInterface* iface)
{
    std::vector<Seen> seen;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* c = iface->child(i);
        if (!c) {
            seen.push_back({QAccessible::NoRole, "(null)"});
            continue;
        }
        seen.push_back({c->role(), c->text(QAccessible::Name).toStdString()});
        EXPECT_EQ(iface->indexOfChild(c), i) << seen.back();
        EXPECT_EQ(c->parent(), iface) << seen.back();
    }
    return seen;
}

INT_PTR DialogProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

// Stands in for the bridge.
void RecordEvent(QAccessibleEvent*) {}

class AccessibleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = QAccessible::installUpdateHandler(RecordEvent);
        platform::testing::SetAccessibilityListening(true);
    }
    void TearDown() override
    {
        for (HWND w : m_windows)
            if (IsWindow(w)) DestroyWindow(w);
        Pump();
        platform::testing::SetAccessibilityListening(false);
        QAccessible::installUpdateHandler(m_previous);
    }
    HWND OpenDialog(int id)
    {
        HWND dialog = CreateDialogIndirectParamA(nullptr, platform::FindDialogTemplate(id), nullptr, &DialogProc, 0);
        m_windows.push_back(dialog);
        ShowWindow(dialog, SW_SHOW);
        Pump();
        return dialog;
    }
    std::vector<HWND> m_windows;
    QAccessible::UpdateHandler m_previous = nullptr;
};

// ---------------------------------------------------------------- templates

// Listening: the interfaces are made at the windows' first events. Not
// listening: at the first query, or (Qt 6.8) while each widget is made.
class AccessibleTemplatesTest : public AccessibleTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        AccessibleTest::SetUp();
        if (!GetParam()) platform::testing::SetAccessibilityListening(false);
    }
};
INSTANTIATE_TEST_SUITE_P(Tool, AccessibleTemplatesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Listening" : "Later"; });

TEST_P(AccessibleTemplatesTest, DialogTemplatesReadAsTheirControls)
{
    using R = QAccessible::Role;
    // The dialog's own name as plain text: GCC 12 at -O3 warns falsely
    // (-Wmaybe-uninitialized) on the clean-up of a string member here.
    const struct {
        int id;
        struct {
            QAccessible::Role role;
            const char* name;
        } dialog;
        std::vector<Seen> children;
    } cases[] = {
        {IDD_MAILQUESTION,
         {R::Window, "Question..."},
         {{R::Button, "OK"},
          {R::Button, "Abbrechen"},
          {R::RadioButton, "Use QuorVel's home page (recomended)"},
          {R::RadioButton, "Use my mail client"},
          {R::Grouping, "Send QuorVel to a friend : "},
          {R::CheckBox, "Don't ask again"},
          {R::Grouping, ""}}},
        // Edits take the label on their row, wherever it stands in the template.
        {IDD_SENDMAIL,
         {R::Window, "Send mail..."},
         {{R::Button, "Send"},
          {R::Button, "Cancel"},
          {R::EditableText, "To:"},
          {R::StaticText, "To:"},
          {R::EditableText, "Subject:"},
          {R::StaticText, "Separate multiple recipients with a semicolon e.g.: anna@example.com;ben@example.org"},
          {R::Grouping, ""},
          {R::Grouping, ""},
          {R::StaticText, "Subject:"},
          {R::StaticText, "Text:"},
          {R::EditableText, "Text:"}}},
        // The label above the edit, which the template lists last.
        {IDD_NAME,
         {R::Window, "Input"},
         {{R::EditableText, "Your name:"}, {R::Button, "OK"}, {R::Button, "Cancel"}, {R::StaticText, "Your name:"}}},
        // An owner-drawn OK, a picture, "&&" read as "&", an icon (named by
        // the about box itself, which this dialog procedure is not).
        {IDD_ABOUTBOX,
         {R::Window, "About Quorvel..."},
         {{R::Button, "OK"},
          {R::Graphic, ""},
          {R::StaticText, "Quorvel Version 1.0.0.1"},
          {R::StaticText, "(c) 2002 Merovix"},
          {R::Graphic, ""},
          {R::Grouping, ""},
          {R::Grouping, ""},
          {R::StaticText, "http://www.merovix.com"},
          {R::StaticText, "http://www.sunforge-graphics.com"},
          {R::StaticText, "Graphics:"},
          {R::StaticText, "Programming:"},
          {R::StaticText, "Lukas Brenner"},
          {R::StaticText, "Idea & programming:"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog.name);
        HWND hwnd = OpenDialog(c.id);
        if (!GetParam()) platform::testing::SetAccessibilityListening(true);  // a tool that comes later
        QAccessibleInterface* dialog = Of(hwnd);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ((Seen{dialog->role(), dialog->text(QAccessible::Name).toStdString()}), (Seen{c.dialog.role, c.dialog.name}));
        EXPECT_EQ(Children(dialog), c.children);
        if (!GetParam()) platform::testing::SetAccessibilityListening(false);
    }
}

// The board's template, which keeps an invisible button: it is no object
// for a tool that comes when the window is there already.
TEST_P(AccessibleTemplatesTest, TheBoardsTemplateWithoutItsHiddenButton)
{
    HWND board = CreateDialogIndirectParamA(nullptr, platform::FindDialogTemplate(IDD_QUORVEL_DIALOG), nullptr,
                                            &DialogProc, 0);
    m_windows.push_back(board);
    SetWindowRgn(board, CreateRectRgn(0, 20, 400, 400), FALSE);  // without the link and the button
    SetHwndPropStr(GetDlgItem(board, IDC_SLIDER), OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME, "Level");
    ShowWindow(board, SW_SHOW);
    Pump();
    if (!GetParam()) platform::testing::SetAccessibilityListening(true);
    QAccessibleInterface* iface = Of(board);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Window);
    EXPECT_EQ(Children(iface), (std::vector<Seen>{{QAccessible::Slider, "Level"}}));
    EXPECT_FALSE(Of(GetDlgItem(board, IDC_FOCUS_BUTTON))->isValid());
    EXPECT_FALSE(Of(GetDlgItem(board, IDC_LINK))->isValid());
}

TEST_F(AccessibleTest, AnOwnedDialogIsADialog)
{
    HWND owner = OpenDialog(IDD_NAME);
    HWND dialog = CreateDialogIndirectParamA(nullptr, platform::FindDialogTemplate(IDD_ABOUTBOX), owner, &DialogProc, 0);
    m_windows.push_back(dialog);
    EXPECT_EQ(Of(dialog)->role(), QAccessible::Dialog);
}

TEST_F(AccessibleTest, RadioButtonsReportTheirCheckAndPress)
{
    HWND dialog = OpenDialog(IDD_MAILQUESTION);
    HWND home = GetDlgItem(dialog, IDC_USE_HOMEPAGE), mail = GetDlgItem(dialog, IDC_USE_MAILCLIENT);
    SendMessageA(home, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(Of(home)->state().checkable);
    EXPECT_TRUE(Of(home)->state().checked);
    EXPECT_FALSE(Of(mail)->state().checked);
    Of(mail)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    Pump();
    EXPECT_TRUE(Of(mail)->state().checked);
    EXPECT_FALSE(Of(home)->state().checked) << "the press selects within the dialog manager's group";
}

// ---------------------------------------------------------------- annotations

TEST_F(AccessibleTest, SliderAnnotationsGiveNameAndValueText)
{
    HWND dialog = OpenDialog(IDD_QUORVEL_DIALOG);
    HWND slider = GetDlgItem(dialog, IDC_SLIDER);
    SendMessageA(slider, TBM_SETRANGEMAX, FALSE, 3);
    EXPECT_EQ(SetHwndPropStr(slider, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME, "Level"), S_OK);
    EXPECT_EQ(SetHwndPropStr(slider, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_VALUEMAP, "0=Low;1=Middle;3=High"), S_OK);
    EXPECT_EQ(SetHwndPropStr(slider, OBJID_CLIENT, 2, PROPID_ACC_NAME, "x"), E_INVALIDARG);
    QAccessibleInterface* iface = Of(slider);
    ASSERT_NE(iface->valueInterface(), nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Slider);
    EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), "Level");
    const struct {
        int position;
        const char* text;
    } positions[] = {{0, "Low"}, {1, "Middle"}, {2, "2"}, {3, "High"}};
    for (const auto& p : positions) {
        SendMessageA(slider, TBM_SETPOS, TRUE, p.position);
        EXPECT_EQ(iface->valueInterface()->currentValue().toInt(), p.position);
        EXPECT_EQ(iface->text(QAccessible::Value).toStdString(), p.text);
    }
    EXPECT_EQ(iface->valueInterface()->maximumValue().toInt(), 3);
    SendMessageA(slider, TBM_SETPOS, TRUE, 1);
    EXPECT_EQ(iface->text(QAccessible::Description).toStdString(), "Middle") << "what the AT-SPI bridge carries";
}

TEST_F(AccessibleTest, ALinkIsALinkWithItsAddress)
{
    HWND dialog = OpenDialog(IDD_ABOUTBOX);
    HWND maker = GetDlgItem(dialog, IDC_ABOUT_MAKER), picture = GetDlgItem(dialog, IDC_ABOUT_PICTURE);
    for (HWND link : {maker, picture}) {
        EXPECT_EQ(SetHwndProp(link, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_ROLE, ROLE_SYSTEM_LINK), S_OK);
        EXPECT_EQ(SetHwndPropStr(link, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_VALUE, "http://example.org/"), S_OK);
    }
    EXPECT_EQ(Of(maker)->role(), QAccessible::Link);
    EXPECT_EQ(Of(maker)->text(QAccessible::Name).toStdString(), "http://www.merovix.com");
    EXPECT_EQ(Of(maker)->text(QAccessible::Value).toStdString(), "http://example.org/");
    EXPECT_EQ(Of(maker)->text(QAccessible::Description).toStdString(), "http://example.org/");
    EXPECT_EQ(Of(picture)->text(QAccessible::Name).toStdString(), "http://example.org/")
        << "a picture link is named by its address";
}

// ---------------------------------------------------------------- elements

// A window that draws two buttons of its own and hands out their object.
class TwoButtons : public IAccessible {
public:
    HRESULT get_accChildCount(LONG* count) override
    {
        *count = 2;
        return S_OK;
    }
    HRESULT get_accName(LONG child, LPCSTR* name) override
    {
        if (child < 1 || child > 2) return E_INVALIDARG;
        *name = child == 1 ? "Yellow" : "Start";
        return S_OK;
    }
    HRESULT get_accRole(LONG, LONG* role) override
    {
        *role = ROLE_SYSTEM_PUSHBUTTON;
        return S_OK;
    }
    HRESULT get_accState(LONG child, LONG* state) override
    {
        *state = child == 1 && lit ? STATE_SYSTEM_PRESSED : STATE_SYSTEM_NORMAL;
        return S_OK;
    }
    HRESULT accLocation(LONG* x, LONG* y, LONG* cx, LONG* cy, LONG child) override
    {
        *x = child == 1 ? 0 : 100;
        *y = 0;
        *cx = *cy = 50;
        return S_OK;
    }
    bool lit = false;
};
TwoButtons g_object;

LRESULT DrawnProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT) return LresultFromObject(&g_object);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(AccessibleTest, ElementsOfAWindowAndTheirStateChanges)
{
    WNDCLASSA cls{};
    cls.lpfnWndProc = DrawnProc;
    cls.lpszClassName = "AccessibleTestDrawn";
    RegisterClassA(&cls);
    HWND hwnd = CreateWindowExA(0, "AccessibleTestDrawn", "Board", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
    m_windows.push_back(hwnd);
    // A child that the window region cuts away, as the board's invisible button.
    HWND hidden = CreateWindowExA(0, "BUTTON", "Button1", WS_CHILD | WS_VISIBLE, 150, 80, 40, 15, hwnd, nullptr,
                                  nullptr, nullptr);
    HWND shown = CreateWindowExA(0, "STATIC", "Level", WS_CHILD | WS_VISIBLE, 60, 10, 30, 10, hwnd, nullptr,
                                 nullptr, nullptr);
    SetWindowRgn(hwnd, CreateRectRgn(0, 0, 140, 100), FALSE);
    ShowWindow(hwnd, SW_SHOW);
    Pump();

    QAccessibleInterface* board = Of(hwnd);
    EXPECT_EQ(board->role(), QAccessible::Window);
    EXPECT_EQ(board->text(QAccessible::Name).toStdString(), "Board");
    EXPECT_EQ(Children(board), (std::vector<Seen>{{QAccessible::Button, "Yellow"},
                                                  {QAccessible::Button, "Start"},
                                                  {QAccessible::StaticText, "Level"}}));
    EXPECT_FALSE(Of(hidden)->isValid()) << "a control the window region hides is no object";
    EXPECT_TRUE(Of(hidden)->state().invisible);
    EXPECT_EQ(Of(hidden)->text(QAccessible::Name).toStdString(), "");
    EXPECT_FALSE(Of(shown)->state().invisible);

    QAccessibleInterface* yellow = board->child(0);
    EXPECT_EQ(board->child(0), yellow) << "an element keeps its interface";
    QPoint origin = platform::WidgetOf(hwnd)->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(yellow->rect(), QRect(0, 0, 50, 50));
    EXPECT_EQ(board->childAt(origin.x() + 110, origin.y() + 10), board->child(1));
    EXPECT_FALSE(yellow->state().pressed);

    // Qt's AT-SPI bridge announces the checked state, which follows the
    // pressed one.
    g_object.lit = true;
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd, OBJID_CLIENT, 1);
    EXPECT_TRUE(yellow->state().pressed);
    EXPECT_TRUE(yellow->state().checked) << "the state Qt's AT-SPI bridge announces";
    g_object.lit = false;
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd, OBJID_CLIENT, 1);
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd, OBJID_CLIENT, 9);  // no such element
    EXPECT_FALSE(yellow->state().checked);
    EXPECT_FALSE(board->child(1)->state().pressed);

    // The hidden button keeps the focus, as the board's does: the window
    // has it for the tools.
    SetFocus(hidden);
    Pump();
    ASSERT_EQ(GetFocus(), hidden);
    EXPECT_TRUE(board->state().focused);
    SetFocus(shown);
    Pump();
    EXPECT_FALSE(board->state().focused);
}

}  // namespace
