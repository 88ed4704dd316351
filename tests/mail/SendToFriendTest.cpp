// The send-to-friend command of the real board on the offscreen platform,
// on a desktop of the test's own (a browser stand-in) with a recording
// stand-in for the mail program: which dialogs come, which page opens, what
// is mailed and what is remembered, by settings, answers and language.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "app/QuorvelApp.h"
#include "app/QuorvelDlg.h"
#include "mail/MailTestSupport.h"
#include "platform/mail/Mapi.h"
#include "res/resource.h"
#include "shell/XdgTree.h"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;
using xdgtest::XdgTree;

void Click(HWND dialog, int id)
{
    QTest::mouseClick(platform::WidgetOf(::GetDlgItem(dialog, id)), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
}

// Types the text into the control; a line feed is the Enter key.
void Type(HWND dialog, int id, const std::string& text)
{
    ::SetFocus(::GetDlgItem(dialog, id));
    QWidget* widget = platform::WidgetOf(::GetDlgItem(dialog, id));
    size_t start = 0;
    // For "a\nb" the loop finds the line feed at 1, types "a", presses Return and goes on from 2;
    // the call after the loop types "b". Text without a line feed skips the loop and is typed
    // whole.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        QTest::keyClicks(widget, QString::fromStdString(text.substr(start, end - start)));
        QTest::keyClick(widget, Qt::Key_Return);
    }
    QTest::keyClicks(widget, QString::fromStdString(text.substr(start)));
}

// Run tells the two dialogs apart by this text. Captions that do not fit the 64 bytes would be cut
// off.
std::string Caption(HWND hwnd)
{
    char text[64] = "";
    GetWindowTextA(hwnd, text, sizeof(text));
    return text;
}

// How a person answers the question dialog: the radio to click (0: none),
// whether to tick "Don't ask again", and the button that ends it.
struct Answer {
    int radio = 0;
    bool dontAsk = false;
    int end = IDOK;
};

// What the mail dialog gets: the To text typed, the text typed, the end.
struct MailInput {
    std::string to;
    std::string text;
    int end = IDOK;
};

// The defaults mean that nothing came. The message box is optional so that no box can be told from
// a box with an empty text.
struct Seen {
    bool question = false;
    bool questionStartsMail = false;
    bool mailDialog = false;
    std::string subjectShown;
    std::optional<std::string> messageBox;
};

// Milliseconds that a watcher waits for a dialog. TearDown pumps for longer than this, so no
// watcher outlives the fixture it was started from.
constexpr int kWatchMs = 2500;

// Starts the real application against a desktop and mail directory that belong to the test. A test
// stores settings, calls Run to issue the command and answer what appears, then looks at the
// opened page, the recorded mail and the stored entries.
class SendToFriend : public ::testing::Test {
protected:
    void SetUp() override
    {
        browser = tree.Browser();
        tree.Entry("web.desktop", browser.string() + " %u");
        tree.DefaultBrowser("web.desktop");
        Language("en_US.UTF-8");
        // The working directory belongs to the whole process, so it is kept here and put back in
        // TearDown.
        previous = fs::current_path();
        fs::current_path(tree.root);
        app.m_pszAppName = "Quorvel";
        // A failure here skips the test body, but googletest still calls TearDown, which therefore
        // checks for a board before destroying it.
        ASSERT_TRUE(app.InitInstance());
        dialogtest::Pump();
        UseMailProgram(true);
    }
    void TearDown() override
    {
        // Watchers for dialogs that did not come give up before the end.
        dialogtest::Pump(kWatchMs + 100);
        if (board() && IsWindow(board()->m_hWnd)) board()->DestroyWindow();
        app.ExitInstance();
        MSG quit;
        // Takes at most one pending message off the queue without waiting, so it is not left for
        // the next test's application.
        PeekMessageA(&quit, nullptr, 0, 0, PM_REMOVE);
        fs::current_path(previous);
        dialogtest::Pump();
    }
    CQuorvelDlg* board() { return app.GetBoard(); }
    void Language(const char* lang)
    {
        // LC_ALL and LC_MESSAGES take precedence over LANG, so values inherited from the
        // environment would hide the language set here. Both are removed.
        tree.Set("LANG", lang);
        tree.Unset("LC_ALL");
        tree.Unset("LC_MESSAGES");
    }
    void UseMailProgram(bool present)
    {
        // When the program should be missing, the setting names a file that the fixture does not
        // create, so the entry is filled in but leads nowhere.
        const fs::path program = present ? mailtest::RecordingSendmail(mail.Path()) : mail.Path() / "no-sendmail";
        AfxGetApp()->WriteProfileString(platform::mail::kSettingsSection, platform::mail::kProgramEntry, program.c_str());
    }
    // An empty optional leaves its entry as it is and does not delete it. A test that needs an
    // absent entry has to clear it beforehand.
    void Store(std::optional<int> dontAsk, std::optional<int> useMail)
    {
        if (dontAsk) AfxGetApp()->WriteProfileInt("CVezuDlg", "CMailQuestionDlg", *dontAsk);
        if (useMail) AfxGetApp()->WriteProfileInt("CMailQuestionDlg", "bMapi", *useMail);
    }
    int Stored(const char* section, const char* entry) { return static_cast<int>(AfxGetApp()->GetProfileInt(section, entry, -1)); }

    // Runs the menu command; the dialogs that come are answered by caption,
    // every message box with OK. Watchers left over from an earlier run do
    // nothing.
    Seen Run(const Answer& answer, const MailInput& input)
    {
        // Watchers and the timer can still fire after Run has returned. They share ownership of
        // this record and of the flag below, as references to locals would dangle by then.
        auto seen = std::make_shared<Seen>();
        auto over = std::make_shared<bool>(false);
        auto watch = std::make_shared<std::function<void()>>();
        // The function is stored in the object it refers to. A shared pointer captured there would
        // keep itself alive for good, so it holds a weak one, which can be locked as long as Run
        // has not returned.
        std::weak_ptr<std::function<void()>> again = watch;
        *watch = [seen, over, answer, input, again]() {
            dialogtest::WhenDialogShows([seen, over, answer, input, again](HWND h) {
                // A watcher left from an earlier Run may meet a dialog of the next one; its own
                // flag is set by then and it leaves that dialog alone.
                if (*over) return;
                if (Caption(h) == "Question...") {
                    seen->question = true;
                    // Read before the click below, so it shows the way the dialog itself selected.
                    seen->questionStartsMail =
                        SendMessageA(::GetDlgItem(h, IDC_USE_MAILCLIENT), BM_GETCHECK, 0, 0) == BST_CHECKED;
                    if (answer.radio) Click(h, answer.radio);
                    if (answer.dontAsk) Click(h, IDC_DONT_ASK);
                    // The next watch is set before the click that ends the question, so it is
                    // already waiting when the command goes on to the mail dialog.
                    if (auto next = again.lock()) (*next)();
                    Click(h, answer.end);
                } else if (Caption(h) == "Send mail...") {
                    seen->mailDialog = true;
                    char subject[256] = "";
                    GetWindowTextA(::GetDlgItem(h, IDC_MAIL_SUBJECT), subject, sizeof(subject));
                    seen->subjectShown = subject;
                    Type(h, IDC_MAIL_TO, input.to);
                    Type(h, IDC_MAIL_TEXT, input.text);
                    Click(h, input.end);
                }
            }, kWatchMs);
        };
        (*watch)();
        // A message box blocks the command in an event loop of its own, so it has to be answered
        // from a timer that runs inside that loop. The timer stops and deletes itself on the first
        // tick after the command is over.
        auto* boxes = new QTimer(qApp);
        boxes->setInterval(10);
        QObject::connect(boxes, &QTimer::timeout, [seen, over, boxes]() {
            if (*over) {
                boxes->stop();
                boxes->deleteLater();
                return;
            }
            if (QMessageBox* box = dialogtest::VisibleMessageBox()) {
                // A later box overwrites the text of an earlier one, so the last text is what the
                // tests see.
                seen->messageBox = box->text().toStdString();
                box->button(QMessageBox::Ok)->click();
            }
        });
        boxes->start();
        // SendMessage returns once the command has finished, with its dialogs and boxes closed.
        // Only then may the flag be set, as watchers ignore dialogs from that moment on.
        board()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_MENU_SENDTOFRIEND, 0), 0);
        *over = true;
        // Longer than the timer's interval of 10, which gives it a tick to see the flag and remove
        // itself.
        dialogtest::Pump(20);
        return *seen;
    }
    // The page the browser was started with; empty when none was.
    std::string PageOpened(bool expected)
    {
        const auto args = XdgTree::ArgsOf(browser, expected ? 10000 : 300);
        // The record is dropped after reading, so a page of this run is not taken for one of the
        // next.
        XdgTree::Forget(browser);
        if (!args) return std::string();
        // The bracketed word equals no expected page, so a start with any number of arguments
        // other than one fails the comparison.
        return args->size() == 1 ? args->front() : std::string("(several)");
    }
    // Looks only for the file, which stays until it is removed. Callers that run the command
    // several times delete it before each run.
    bool MailSent() const { return fs::exists(mail.Path() / "mail"); }

    XdgTree tree;
    mailtest::TempDir mail;
    fs::path browser;
    fs::path previous;
    // Members are destroyed in reverse order, so the application goes first, while the desktop
    // tree and the mail directory still exist.
    CQuorvelApp app;
};

const char* const kFriendEn = "http://www.merovix.com/en/merovixfriendquorvelmate.html";
const char* const kFriendDe = "http://www.merovix.com/de/merovixfriendquorvelmate.html";
const char* const kDownloadEn = "http://www.merovix.com/en/merovixdownload.html";
const char* const kDownloadDe = "http://www.merovix.com/de/merovixdownload.html";

TEST_F(SendToFriend, TheQuestionTheStoredWayAndTheMailProgramDecideWhatHappens)
{
    struct Case {
        const char* what;
        bool mailProgram;
        std::optional<int> dontAsk, useMail;  // stored before
        Answer answer;
        MailInput input;
        // expected
        bool question;
        bool mailDialog;
        const char* page;  // "" for none
        bool sent;
        int storedDontAsk, storedUseMail;  // after; -1 for none
        const char* messageBox;            // null for none
    };
    // Cancelling the question does not stop the command; it goes on with the stored way. In the
    // second row nothing is stored, so the friend page opens although the mail client was clicked,
    // and both entries stay at -1. Where 1 was stored, Cancel leads to the mail dialog. Without a
    // mail program the stored values do not matter: the box comes, then the download page, and no
    // question.
    const Case cases[] = {
        {"first run, OK", true, {}, {}, {}, {}, true, false, kFriendEn, false, 0, 0, nullptr},
        {"first run, Abbrechen", true, {}, {}, {IDC_USE_MAILCLIENT, true, IDCANCEL}, {}, true, false, kFriendEn, false,
         -1, -1, nullptr},
        {"mail client, don't ask again", true, {}, {}, {IDC_USE_MAILCLIENT, true, IDOK}, {"anna@example.com", "Hi"},
         true, true, "", true, 1, 1, nullptr},
        {"then straight to the mail dialog", true, 1, 1, {}, {"anna@example.com", "Hi"}, false, true, "", true, 1, 1,
         nullptr},
        {"the mail dialog cancelled", true, 1, 1, {}, {"anna@example.com", "Hi", IDCANCEL}, false, true, "", false, 1, 1,
         nullptr},
        {"home page, don't ask again", true, {}, 1, {IDC_USE_HOMEPAGE, true, IDOK}, {}, true, false, kFriendEn, false, 1,
         0, nullptr},
        {"then straight to the friend page", true, 1, 0, {}, {}, false, false, kFriendEn, false, 1, 0, nullptr},
        {"Abbrechen keeps the stored mail client", true, {}, 1, {IDC_USE_HOMEPAGE, false, IDCANCEL},
         {"anna@example.com", ""}, true, true, "", true, -1, 1, nullptr},
        {"no mail program, first run", false, {}, {}, {}, {}, false, false, kDownloadEn, false, -1, -1,
         "Unable to load mail system support."},
        {"no mail program, don't ask, mail", false, 1, 1, {}, {}, false, false, kDownloadEn, false, 1, 1,
         "Unable to load mail system support."},
        {"no mail program, don't ask, friend page", false, 1, 0, {}, {}, false, false, kDownloadEn, false, 1, 0,
         "Unable to load mail system support."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Null deletes both entries, so rows with empty optionals really start with nothing stored
        // and the previous row leaves no trace.
        AfxGetApp()->WriteProfileString("CVezuDlg", "CMailQuestionDlg", nullptr);
        AfxGetApp()->WriteProfileString("CMailQuestionDlg", "bMapi", nullptr);
        Store(c.dontAsk, c.useMail);
        UseMailProgram(c.mailProgram);
        // Removing a file that is not there is no error, so this also holds for rows that follow
        // one without a mail.
        fs::remove(mail.Path() / "mail");

        const Seen seen = Run(c.answer, c.input);
        EXPECT_EQ(seen.question, c.question);
        if (seen.question) {
            // The expected start comes from the value stored before the run, with an absent entry
            // counting as 0, the home page.
            EXPECT_EQ(seen.questionStartsMail, c.useMail.value_or(0) == 1);
        }
        EXPECT_EQ(seen.mailDialog, c.mailDialog);
        if (seen.mailDialog) {
            EXPECT_EQ(seen.subjectShown, "QuorVel 1.0.0.1");
        }
        EXPECT_EQ(PageOpened(*c.page != 0), c.page);
        EXPECT_EQ(MailSent(), c.sent);
        EXPECT_EQ(seen.messageBox.value_or(""), c.messageBox ? c.messageBox : "");
        EXPECT_EQ(Stored("CVezuDlg", "CMailQuestionDlg"), c.storedDontAsk);
        EXPECT_EQ(Stored("CMailQuestionDlg", "bMapi"), c.storedUseMail);
        // A modal dialog disables its owner, so this shows that the board can be used again
        // however the command ended.
        EXPECT_TRUE(IsWindowEnabled(board()->m_hWnd));
    }
}

TEST_F(SendToFriend, TheMailCarriesTheTextTheDownloadPageAndTheGameToTheTypedRecipients)
{
    struct Case {
        const char* lang;
        const char* to;
        Words addresses;
        const char* download;
    };
    // Commas and semicolons both separate recipients, and the blank after a comma is not part of
    // the received address. The third row ends at its first empty field: after the first recipient
    // comes "", so the one behind the double semicolon gets nothing. The French row gets the
    // English download page.
    const Case cases[] = {
        {"en_GB.UTF-8", "anna@example.com;ben@example.org", {"anna@example.com", "ben@example.org"}, kDownloadEn},
        {"de_DE.UTF-8", "anna@example.com, ben@example.org", {"anna@example.com", "ben@example.org"}, kDownloadDe},
        {"de_AT.UTF-8", "anna@example.com;;ben@example.org", {"anna@example.com"}, kDownloadDe},
        {"fr_FR.UTF-8", "anna@example.com,ben@example.org;carl@example.net", {"anna@example.com", "ben@example.org",
                                                                              "carl@example.net"}, kDownloadEn},
    };
    // With both entries at 1 the question is skipped and the mail dialog comes at once, which is
    // why Run gets an empty answer below.
    Store(1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        // The language changes while the application is running, so the command has to look it up
        // anew each time.
        Language(c.lang);
        fs::remove(mail.Path() / "mail");
        // Enter in the text makes a new line there, on the board as well.
        const Seen seen = Run({}, {c.to, "a\nb"});
        // The text after the check is evaluated only when the check fails, which means there is a
        // box, so the empty optional is not dereferenced.
        EXPECT_FALSE(seen.messageBox) << *seen.messageBox;
        ASSERT_TRUE(MailSent());
        const QJsonObject received = mailtest::ReadMail(mail.Path() / "mail");
        EXPECT_EQ(mailtest::Addresses(received), c.addresses);
        EXPECT_EQ(mailtest::Str(received.value("subject")), "QuorVel 1.0.0.1");
        const QJsonArray parts = received.value("parts").toArray();
        ASSERT_EQ(parts.size(), 2);
        // The typed text is followed by two line feeds, which leave an empty line before the
        // address of the download page.
        EXPECT_EQ(mailtest::Str(parts[0].toObject().value("text")), std::string("a\nb\n\n") + c.download);
        EXPECT_EQ(mailtest::Str(parts[1].toObject().value("filename")), "QuorVel.exe");
        char exe[512] = "";
        GetModuleFileNameA(nullptr, exe, sizeof(exe));
        // The attachment is the running program's own file, which here is the test binary, sent
        // under the name of the game.
        EXPECT_EQ(mailtest::PartBytes(parts[1].toObject()), mailtest::FileBytes(exe));
        EXPECT_EQ(PageOpened(false), "");
    }
}

TEST_F(SendToFriend, PagesFollowTheLanguage)
{
    struct Case {
        const char* lang;
        bool mailProgram;
        const char* page;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", true, kFriendDe}, {"de_CH.UTF-8", false, kDownloadDe}, {"C", true, kFriendEn},
        {"it_IT.UTF-8", false, kDownloadEn},
    };
    // No question and the home page as the way: with a mail program the friend page opens
    // directly, without one the download page. Together with the language this picks one of the
    // four addresses.
    Store(1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        Language(c.lang);
        UseMailProgram(c.mailProgram);
        // The result is not needed, but Run still answers the message box that comes in the rows
        // without a mail program.
        Run({}, {});
        EXPECT_EQ(PageOpened(*c.page != 0), c.page);
        // The board's link keeps the page it opened last, and opening it through the command marks
        // it as visited.
        EXPECT_STREQ(board()->GetLink().GetUrl(), c.page);
        EXPECT_TRUE(board()->GetLink().IsVisited());
    }
}

TEST_F(SendToFriend, AMailWithoutRecipientsOrAFailingProgramIsReported)
{
    Store(1, 1);
    struct Case {
        const char* to;
        const char* tail;  // how the program ends
    };
    // In the first row the text begins with a separator, so field 0 is empty and the recipient
    // list ends before it has begun, although the program itself would succeed. In the second row
    // the recipient is fine and the program ends with 75. Both lead to the same message.
    const Case cases[] = {{";anna@example.com", "exit 0"}, {"anna@example.com", "exit 75"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        // The returned path is ignored: the setting from SetUp stays as it is, so the script has
        // to be rewritten in the same place.
        mailtest::RecordingSendmail(mail.Path(), c.tail);
        const Seen seen = Run({}, {c.to, "ab"});
        EXPECT_EQ(seen.messageBox.value_or(""), "Send Mail failed to send message.");
        // A failed mail does not fall back to opening a page.
        EXPECT_EQ(PageOpened(false), "");
    }
}

}  // namespace
