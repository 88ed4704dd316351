// The question dialog and the mail dialog, run modally on the offscreen
// platform and driven through their controls; the field splitter.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "mail/MailQuestionDlg.h"
#include "mail/SendMailDlg.h"
#include "res/resource.h"

namespace {

using dialogtest::WhenDialogShows;

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("QuorvelMailDialogsTest") { SetRegistryKey("Merovix"); }
};
// The same object serves all tests of this program, and profile entries outlive a test, so tests
// that depend on an entry being absent have to delete it first.
CTestApp g_app;

// A left click in the control's corner, as a person makes it.
void Click(HWND dialog, int id)
{
    // The point is in the control's own coordinates. Without one, QTest clicks the middle of the
    // widget.
    QTest::mouseClick(platform::WidgetOf(::GetDlgItem(dialog, id)), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
}

bool Checked(HWND dialog, int id)
{
    return SendMessageA(::GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The focus is moved first, as a click or the Tab key would do. The keys then go to the control
// one character at a time, so its limits and change notifications act as they do for a person
// typing.
void Type(HWND dialog, int id, const char* text)
{
    ::SetFocus(::GetDlgItem(dialog, id));
    QTest::keyClicks(platform::WidgetOf(::GetDlgItem(dialog, id)), QString::fromUtf8(text));
}

TEST(GetField, SplitsAtTheSeparatorAndIsEmptyPastTheEnd)
{
    struct Case {
        const char* text;
        int index;
        const char* field;
    };
    // Fields count from 0 and blanks are kept. In "a;;b" field 1 is the empty text between the
    // separators and field 2 is "b". An empty field and one past the end look the same: "a;" gives
    // "" for both 1 and 2. A negative index gives "" too. The last row stays whole because its
    // comma is not the separator passed in.
    const Case cases[] = {
        {"a;b", 0, "a"},   {"a;b", 1, "b"},   {"a;b", 2, ""},    {"a;b", 7, ""},       {"a;;b", 1, ""},
        {"a;;b", 2, "b"},  {";a", 0, ""},     {";a", 1, "a"},    {"a;", 1, ""},        {"a;", 2, ""},
        {"", 0, ""},       {"abc", 0, "abc"}, {"abc", 1, ""},    {"a;b", -1, ""},      {" a ; b ", 1, " b "},
        {"x@y.z, v@w.x", 0, "x@y.z, v@w.x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.index));
        EXPECT_EQ(std::string(GetField(c.text, ';', c.index)), c.field);
    }
    EXPECT_EQ(std::string(GetField("a,b", ',', 1)), "b");
}

class MailQuestion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A null value deletes the entry, so reading it with a default of -1 afterwards reports
        // that nothing is stored.
        g_app.WriteProfileString("CMailQuestionDlg", "bMapi", nullptr);
        g_app.WriteProfileString("CVezuDlg", "CMailQuestionDlg", nullptr);
    }
};

TEST_F(MailQuestion, StartsWithTheStoredWayAndKeepsTheAnswerOnOkOnly)
{
    struct Case {
        const char* what;
        int stored;       // -1: nothing stored
        int click;        // radio clicked, or 0
        bool dontAsk;     // the check box clicked
        int end;          // IDOK or IDCANCEL
        bool startsMail;  // radio 1010 selected at the start
        int storedWay;    // after the dialog, -1: nothing stored
        int storedAsk;
    };
    // In the third row the stored 1 selects the mail client at the start. The click on the home
    // page and OK then store 0 as the way, and the ticked box stores 1. The last row makes a
    // choice and ticks the box, but Cancel leaves both entries absent, hence -1 twice.
    const Case cases[] = {
        {"first run, OK", -1, 0, false, IDOK, false, 0, 0},
        {"mail client, don't ask again", -1, IDC_USE_MAILCLIENT, true, IDOK, false, 1, 1},
        {"home page, don't ask again", 1, IDC_USE_HOMEPAGE, true, IDOK, true, 0, 1},
        {"stored mail, OK", 1, 0, false, IDOK, true, 1, 0},
        {"Abbrechen writes nothing", -1, IDC_USE_MAILCLIENT, true, IDCANCEL, false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture runs SetUp once for the whole test, so the loop calls it again to clear what
        // the previous row stored.
        SetUp();
        if (c.stored >= 0) g_app.WriteProfileInt("CMailQuestionDlg", "bMapi", c.stored);
        CMailQuestionDlg dlg;
        // Both members are still false here even when 1 is stored. The stored way shows up in the
        // radio buttons once the dialog runs.
        EXPECT_FALSE(dlg.m_bUseMailClient);
        EXPECT_FALSE(dlg.m_bDontAskAgain);
        bool startsMail = false;
        bool startsHome = false;
        // Starts as the opposite of what is expected, so the check below fails if the callback
        // never ran.
        bool startsChecked = true;
        // This has to be set up before DoModal, which does not return until the dialog ends. The
        // callback reads the starting state before its own clicks change it, and its last click
        // ends the dialog.
        WhenDialogShows([&](HWND h) {
            startsMail = Checked(h, IDC_USE_MAILCLIENT);
            startsHome = Checked(h, IDC_USE_HOMEPAGE);
            startsChecked = Checked(h, IDC_DONT_ASK);
            if (c.click) Click(h, c.click);
            if (c.dontAsk) Click(h, IDC_DONT_ASK);
            Click(h, c.end);
        });
        EXPECT_EQ(dlg.DoModal(), c.end);
        EXPECT_EQ(startsMail, c.startsMail);
        EXPECT_EQ(startsHome, !c.startsMail);
        EXPECT_FALSE(startsChecked);
        EXPECT_EQ(static_cast<int>(g_app.GetProfileInt("CMailQuestionDlg", "bMapi", -1)), c.storedWay);
        EXPECT_EQ(static_cast<int>(g_app.GetProfileInt("CVezuDlg", "CMailQuestionDlg", -1)), c.storedAsk);
        // The members are compared after OK only; the test demands nothing of them after Cancel.
        if (c.end == IDOK) {
            EXPECT_EQ(dlg.m_bUseMailClient, c.storedWay == 1);
            EXPECT_EQ(dlg.m_bDontAskAgain != FALSE, c.storedAsk == 1);
        }
    }
}

TEST(SendMail, SendIsEnabledExactlyForAToTextWithAnAtSignAndADot)
{
    struct Case {
        const char* to;
        bool enabled;
    };
    // Neither the order of the two signs nor text around them matters: ".@" and "@." are both
    // enough, while "anna@example" lacks the dot.
    const Case cases[] = {
        {"", false},  {"anna", false}, {"anna@example", false}, {"anna.example", false},
        {".@", true}, {"@.", true},    {"anna@example.com", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        CSendMailDlg dlg;
        bool enabledAtStart = true;
        // Starts wrong on purpose, so a callback that never ran cannot pass.
        bool enabled = !c.enabled;
        WhenDialogShows([&](HWND h) {
            enabledAtStart = IsWindowEnabled(::GetDlgItem(h, IDOK)) != FALSE;
            Type(h, IDC_MAIL_TO, c.to);
            enabled = IsWindowEnabled(::GetDlgItem(h, IDOK)) != FALSE;
            // Cancel ends the dialog in all rows, also in those where the Send button stays
            // disabled.
            Click(h, IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_FALSE(enabledAtStart);
        EXPECT_EQ(enabled, c.enabled);
    }
}

TEST(SendMail, SendHandsOverTheTextsWithCommasTurnedIntoSemicolons)
{
    CSendMailDlg dlg;
    dlg.m_strSubject = "QuorVel 1.0.0.1";
    std::string subjectShown;
    WhenDialogShows([&](HWND h) {
        char buffer[256] = {};
        GetWindowTextA(::GetDlgItem(h, IDC_MAIL_SUBJECT), buffer, sizeof(buffer));
        subjectShown = buffer;
        Type(h, IDC_MAIL_TO, "anna@example.com, ben@example.org,carl@example.net");
        // Enter in the text makes a new line and does not send.
        Type(h, IDC_MAIL_TEXT, "Hi");
        QTest::keyClick(platform::WidgetOf(::GetDlgItem(h, IDC_MAIL_TEXT)), Qt::Key_Return);
        Type(h, IDC_MAIL_TEXT, "play");
        Click(h, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(subjectShown, "QuorVel 1.0.0.1");
    // Only the comma is replaced. The blank after the first comma stays, giving "; ", and the
    // second comma had none.
    EXPECT_EQ(std::string(dlg.m_strTo), "anna@example.com; ben@example.org;carl@example.net");
    // The Return key arrives in the member as a single line feed, with no carriage return.
    EXPECT_EQ(std::string(dlg.m_strText), "Hi\nplay");
    EXPECT_EQ(std::string(dlg.m_strSubject), "QuorVel 1.0.0.1");
}

TEST(SendMail, TheBoxesHoldNoMoreThanTheirLimits)
{
    struct Case {
        int id;
        int limit;
    };
    const Case cases[] = {{IDC_MAIL_SUBJECT, 150}, {IDC_MAIL_TO, 250}, {IDC_MAIL_TEXT, 500}};
    CSendMailDlg dlg;
    std::vector<std::string> typed(3);
    WhenDialogShows([&](HWND h) {
        for (size_t i = 0; i < 3; ++i) {
            // Twenty characters too many are typed, for example 170 into the subject box that
            // takes 150. The buffer below has room for the longest attempt of 520, so a missing
            // limit would show in the length and not be hidden by the buffer.
            Type(h, cases[i].id, std::string(cases[i].limit + 20, 'x').c_str());
            char buffer[1024] = {};
            GetWindowTextA(::GetDlgItem(h, cases[i].id), buffer, sizeof(buffer));
            typed[i] = buffer;
        }
        Click(h, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(typed[i].size(), static_cast<size_t>(cases[i].limit));
}

}  // namespace
