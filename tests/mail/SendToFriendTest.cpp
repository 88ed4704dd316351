// The send-to-friend command of the real board on the offscreen platform,
// on a desktop of the test's own (a browser stand-in) with a recording
// stand-in for the mail program: which dialogs come, which page opens, what
// is mailed and what is remembered, by settings, answers and language.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest-spi.h>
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

// Sends a real press and release through Qt, so the control reacts as it would to a person. The
// point lies near the top left corner because without one QTest clicks the centre, which on a wide
// check box or radio button can fall beside its label.
void Click(HWND dialog, int id)
{
    QTest::mouseClick(platform::WidgetOf(::GetDlgItem(dialog, id)), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
}

// Types the text into the control; a line feed is the Enter key.
void Type(HWND dialog, int id, const std::string& text)
{
    ::SetFocus(::GetDlgItem(dialog, id));
    QWidget* widget = platform::WidgetOf(::GetDlgItem(dialog, id));
    // Splits at line feeds: "a\nb" types "a", presses Return, and leaves "b" for the call after
    // the loop. Text without a line feed skips the loop, and text that ends in one leaves an empty
    // tail that types nothing.
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        QTest::keyClicks(widget, QString::fromStdString(text.substr(start, end - start)));
        QTest::keyClick(widget, Qt::Key_Return);
    }
    QTest::keyClicks(widget, QString::fromStdString(text.substr(start)));
}

std::string Caption(HWND hwnd)
{
    // Holds at most 63 characters and the closing null; a longer caption comes back cut. The
    // captions that Run compares against are well below that.
    char text[64] = "";
    GetWindowTextA(hwnd, text, sizeof(text));
    return text;
}

// How a person answers the question dialog: the radio to click (0: none),
// whether to tick "Don't ask again", and the button that ends it.
struct Answer {
    int radio = 0;
    bool dontAsk = false;
    // May be the id of a control that does not end the dialog; Run then reports the dialog as left
    // open.
    int end = IDOK;
};

// What the mail dialog gets: the To text typed, the text typed, the end.
struct MailInput {
    std::string to;
    std::string text;
    int end = IDOK;
};

// What one Run saw, filled in by its watchers while the command is still running and returned as a
// copy.
struct Seen {
    bool question = false;
    // Read before the answer clicks anything, so it shows the dialog's own preselection. It means
    // nothing unless question is true.
    bool questionStartsMail = false;
    bool mailDialog = false;
    std::string subjectShown;
    // Holds the text of the latest box; a second box in the same run replaces the first.
    std::optional<std::string> messageBox;
    std::vector<std::string> problems;  // where the command went another way
};

// How long a watcher waits for its dialog. TearDown pumps a little longer than this, so a larger
// value lengthens each test.
constexpr int kWatchMs = 2500;
// How long a dialog may stay open after the button that should close it.
constexpr int kCloseMs = 2000;
// How long the whole command may take.
constexpr int kCommandMs = 20000;

// Names the control for failure messages. An id that is neither OK nor Cancel becomes its number,
// as in "control 1011", and the last test matches that text.
std::string ButtonName(int id, const char* ok, const char* cancel)
{
    return id == IDOK ? ok : id == IDCANCEL ? cancel : "control " + std::to_string(id);
}

// Ends a dialog or message box that the answers could not close, so that
// the modal loop it runs comes back to the command.
void CloseEverything()
{
    // Two kinds of window can hold the command up: dialogs with a window handle, which EndDialog
    // ends, and Qt message boxes, which need their own reject.
    for (HWND w : platform::AllWindows())
        if (dialogtest::IsDialogWindow(w) && IsWindowVisible(w)) EndDialog(w, IDCANCEL);
    if (QMessageBox* box = dialogtest::VisibleMessageBox()) box->reject();
}

// Each test gets a new desktop tree, mail folder and application. SetUp starts the board on them,
// Store and UseMailProgram set the stored choices, Run drives the command, and PageOpened and
// MailSent tell what came out of it.
class SendToFriend : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The browser, its desktop entry and the language are in place before InitInstance, so
        // that start-up runs on the test's desktop as well.
        browser = tree.Browser();
        tree.Entry("web.desktop", browser.string() + " %u");
        tree.DefaultBrowser("web.desktop");
        Language("en_US.UTF-8");
        // The working directory belongs to the whole process, so it is kept here and put back in
        // TearDown.
        previous = fs::current_path();
        fs::current_path(tree.root);
        app.m_pszAppName = "Quorvel";
        ASSERT_TRUE(app.InitInstance());
        dialogtest::Pump();
        UseMailProgram(true);
        // The game mailed here is the test's executable, which carries its
        // debug information and is larger than a mail usually may be.
        AfxGetApp()->WriteProfileInt(platform::mail::kSettingsSection, platform::mail::kSizeLimitEntry, 1024);
    }
    void TearDown() override
    {
        // Watchers for dialogs that did not come give up before the end.
        dialogtest::Pump(kWatchMs + 100);
        // TearDown also runs when the assertion in SetUp failed, so there may be no board, or one
        // whose window is gone.
        if (board() && IsWindow(board()->m_hWnd)) board()->DestroyWindow();
        app.ExitInstance();
        MSG quit;
        // Takes at most one waiting message and does not block, so a quit message left by the
        // closing board does not reach the next test in this process.
        PeekMessageA(&quit, nullptr, 0, 0, PM_REMOVE);
        fs::current_path(previous);
        dialogtest::Pump();
    }
    CQuorvelDlg* board() { return app.GetBoard(); }
    void Language(const char* lang)
    {
        // LC_ALL and LC_MESSAGES take precedence over LANG, so a value inherited from the machine
        // would hide the language under test.
        tree.Set("LANG", lang);
        tree.Unset("LC_ALL");
        tree.Unset("LC_MESSAGES");
    }
    void UseMailProgram(bool present)
    {
        // Absence is played by naming a file that is not there. The setting stays until the next
        // call, so a test that changes it does so for each case.
        const fs::path program = present ? mailtest::RecordingSendmail(mail.Path()) : mail.Path() / "no-sendmail";
        AfxGetApp()->WriteProfileString(platform::mail::kSettingsSection, platform::mail::kProgramEntry, program.c_str());
    }
    void Store(std::optional<int> dontAsk, std::optional<int> useMail)
    {
        // An empty optional leaves its entry as it is and does not erase it. Tests that need an
        // unset entry delete it before calling Store.
        if (dontAsk) AfxGetApp()->WriteProfileInt("CVezuDlg", "CMailQuestionDlg", *dontAsk);
        if (useMail) AfxGetApp()->WriteProfileInt("CMailQuestionDlg", "bMapi", *useMail);
    }
    // A missing entry gives -1: the default passes through the unsigned result and the cast turns
    // it back. This keeps "never stored" apart from a stored 0.
    int Stored(const char* section, const char* entry) { return static_cast<int>(AfxGetApp()->GetProfileInt(section, entry, -1)); }

    // Runs the menu command; the dialogs that come are answered by caption,
    // every message box with OK. A dialog that an answer leaves open, one
    // that nobody expects and a command that does not end are closed and
    // fail the test with the step they came at. Watchers left over from an
    // earlier run do nothing.
    Seen Run(const Answer& answer, const MailInput& input)
    {
        // The timers and watchers below can fire after Run has returned, so they share this state
        // through counted pointers and hold no references to locals. The flag over, set once the
        // command ends, turns the late ones into no-ops.
        auto seen = std::make_shared<Seen>();
        auto over = std::make_shared<bool>(false);
        auto step = std::make_shared<std::string>("the menu command");
        // After the button that ends it, the dialog must go.
        auto mustClose = [seen, over, step](HWND h, const std::string& caption) {
            QTimer::singleShot(kCloseMs, qApp, [seen, over, step, h, caption]() {
                // The handle may by now be gone, hidden or in use for another window, so the
                // caption is compared too before anything is reported or closed.
                if (*over || !IsWindow(h) || !IsWindowVisible(h) || Caption(h) != caption) return;
                seen->problems.push_back(*step + " left \"" + caption + "\" open");
                EndDialog(h, IDCANCEL);
            });
        };
        auto watch = std::make_shared<std::function<void()>>();
        // The function needs to start itself again for the next dialog. Holding itself by a shared
        // pointer would be a cycle that is never freed; the weak one expires when Run returns.
        std::weak_ptr<std::function<void()>> again = watch;
        *watch = [seen, over, step, mustClose, answer, input, again]() {
            dialogtest::WhenDialogShows([seen, over, step, mustClose, answer, input, again](HWND h) {
                if (*over) return;
                const std::string caption = Caption(h);
                if (caption == "Question...") {
                    seen->question = true;
                    seen->questionStartsMail =
                        SendMessageA(::GetDlgItem(h, IDC_USE_MAILCLIENT), BM_GETCHECK, 0, 0) == BST_CHECKED;
                    if (answer.radio) Click(h, answer.radio);
                    if (answer.dontAsk) Click(h, IDC_DONT_ASK);
                    // The next watcher is armed before the click that ends the question, so the
                    // mail dialog cannot come unobserved. The mail dialog arms none.
                    if (auto next = again.lock()) (*next)();
                    *step = "the question's " + ButtonName(answer.end, "OK", "Abbrechen");
                    Click(h, answer.end);
                    mustClose(h, caption);
                } else if (caption == "Send mail...") {
                    seen->mailDialog = true;
                    char subject[256] = "";
                    GetWindowTextA(::GetDlgItem(h, IDC_MAIL_SUBJECT), subject, sizeof(subject));
                    seen->subjectShown = subject;
                    Type(h, IDC_MAIL_TO, input.to);
                    Type(h, IDC_MAIL_TEXT, input.text);
                    *step = "the mail dialog's " + ButtonName(input.end, "Send", "Cancel");
                    // Checked after typing, because the To text decides whether Send is enabled. A
                    // click on a disabled button does nothing, so the dialog is reported and ended
                    // at once without waiting for the close timer.
                    if (!IsWindowEnabled(::GetDlgItem(h, input.end))) {
                        seen->problems.push_back(*step + " is disabled (To: \"" + input.to + "\")");
                        EndDialog(h, IDCANCEL);
                        return;
                    }
                    Click(h, input.end);
                    mustClose(h, caption);
                } else {
                    seen->problems.push_back("after " + *step + " came an unexpected dialog \"" + caption + "\"");
                    EndDialog(h, IDCANCEL);
                }
            }, kWatchMs);
        };
        (*watch)();
        // Message boxes do not come through the dialog watcher, so this timer looks for them every
        // 10 ms, also inside a box's own modal loop. It stops and deletes itself at its first tick
        // after the run is over.
        auto* boxes = new QTimer(qApp);
        boxes->setInterval(10);
        QObject::connect(boxes, &QTimer::timeout, [seen, over, step, boxes]() {
            if (*over) {
                boxes->stop();
                boxes->deleteLater();
                return;
            }
            if (QMessageBox* box = dialogtest::VisibleMessageBox()) {
                seen->messageBox = box->text().toStdString();
                if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                    ok->click();
                } else {
                    seen->problems.push_back("after " + *step + " came a box without OK: " + *seen->messageBox);
                    box->reject();
                }
            }
        });
        boxes->start();
        // The last resort: closing whatever is open lets the modal loops return, so that a stuck
        // command becomes a failure and not a hung test.
        QTimer::singleShot(kCommandMs, qApp, [seen, over, step]() {
            if (*over) return;
            seen->problems.push_back("the command did not end within " + std::to_string(kCommandMs / 1000) +
                                     " s; the last step was " + *step);
            CloseEverything();
        });
        // SendMessage returns when the command has finished, modal dialogs included, so every
        // watcher and timer has to be set up before this line.
        board()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_MENU_SENDTOFRIEND, 0), 0);
        *over = true;
        // Longer than the 10 ms interval of the box timer, which gives it a tick to see the flag
        // and remove itself.
        dialogtest::Pump(20);
        // Reported here and not in the callbacks, as non-fatal failures, so the caller still gets
        // what was seen and the last test can catch them.
        for (const std::string& problem : seen->problems) ADD_FAILURE() << problem;
        return *seen;
    }
    // The page the browser was started with; empty when none was.
    std::string PageOpened(bool expected)
    {
        // A page that should come gets a long limit. When none should come the whole wait is
        // spent, so that limit is short.
        const auto args = XdgTree::ArgsOf(browser, expected ? 10000 : 300);
        XdgTree::Forget(browser);
        if (!args) return std::string();
        // Any count other than one argument, zero included, gives a text that equals no expected
        // page and so fails the comparison.
        return args->size() == 1 ? args->front() : std::string("(several)");
    }
    // Tests delete this file before each run; otherwise a mail from an earlier case would count as
    // sent.
    bool MailSent() const { return fs::exists(mail.Path() / "mail"); }

    XdgTree tree;
    mailtest::TempDir mail;
    fs::path browser;
    fs::path previous;
    // Declared last and so destroyed first, while the tree and the mail folder still exist.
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
    // Rows do not build on each other: one that starts with "then" gets the earlier outcome
    // through its own stored values. Abbrechen drops the answer but not the command: with mail
    // stored as 1 and the home page clicked, the mail dialog still comes and 1 stays stored; with
    // nothing stored, the friend page opens.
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
        // A null value deletes the entry, so rows with empty optionals start from a true first
        // run.
        AfxGetApp()->WriteProfileString("CVezuDlg", "CMailQuestionDlg", nullptr);
        AfxGetApp()->WriteProfileString("CMailQuestionDlg", "bMapi", nullptr);
        Store(c.dontAsk, c.useMail);
        UseMailProgram(c.mailProgram);
        fs::remove(mail.Path() / "mail");

        const Seen seen = Run(c.answer, c.input);
        EXPECT_EQ(seen.question, c.question);
        if (seen.question) {
            // An entry that was never stored counts as 0, the home page.
            EXPECT_EQ(seen.questionStartsMail, c.useMail.value_or(0) == 1);
        }
        EXPECT_EQ(seen.mailDialog, c.mailDialog);
        if (seen.mailDialog) {
            EXPECT_EQ(seen.subjectShown, "QuorVel 1.0.0.1");
        }
        // Tests the first character: "" means no page and selects the short wait.
        EXPECT_EQ(PageOpened(*c.page != 0), c.page);
        EXPECT_EQ(MailSent(), c.sent);
        EXPECT_EQ(seen.messageBox.value_or(""), c.messageBox ? c.messageBox : "");
        EXPECT_EQ(Stored("CVezuDlg", "CMailQuestionDlg"), c.storedDontAsk);
        EXPECT_EQ(Stored("CMailQuestionDlg", "bMapi"), c.storedUseMail);
        // A modal dialog disables its owner while it is open; the board must be usable again
        // afterwards.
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
    const Case cases[] = {
        {"en_GB.UTF-8", "anna@example.com;ben@example.org", {"anna@example.com", "ben@example.org"}, kDownloadEn},
        {"de_DE.UTF-8", "anna@example.com, ben@example.org", {"anna@example.com", "ben@example.org"}, kDownloadDe},
        {"de_AT.UTF-8", "anna@example.com;;ben@example.org", {"anna@example.com"}, kDownloadDe},
        {"fr_FR.UTF-8", "anna@example.com,ben@example.org;carl@example.net", {"anna@example.com", "ben@example.org",
                                                                              "carl@example.net"}, kDownloadEn},
    };
    Store(1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        Language(c.lang);
        fs::remove(mail.Path() / "mail");
        // Enter in the text makes a new line there, on the board as well.
        const Seen seen = Run({}, {c.to, "a\nb"});
        // The streamed part is evaluated only when the check fails, that is, when there is a box
        // text to read.
        EXPECT_FALSE(seen.messageBox) << *seen.messageBox;
        // Fatal, since reading a mail that is not there would make the checks below meaningless;
        // it ends the remaining rows too.
        ASSERT_TRUE(MailSent());
        const QJsonObject received = mailtest::ReadMail(mail.Path() / "mail");
        EXPECT_EQ(mailtest::Addresses(received), c.addresses);
        EXPECT_EQ(mailtest::Str(received.value("subject")), "QuorVel 1.0.0.1");
        const QJsonArray parts = received.value("parts").toArray();
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(mailtest::Str(parts[0].toObject().value("text")), std::string("a\nb\n\n") + c.download);
        EXPECT_EQ(mailtest::Str(parts[1].toObject().value("filename")), "QuorVel.exe");
        char exe[512] = "";
        GetModuleFileNameA(nullptr, exe, sizeof(exe));
        // The attachment carries the game's name but the bytes of the running executable, which
        // here is the test itself.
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
    // With these values the question is skipped and the friend page is the stored way, so the
    // presence of the mail program decides between friend and download page.
    Store(1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        Language(c.lang);
        UseMailProgram(c.mailProgram);
        Run({}, {});
        EXPECT_EQ(PageOpened(*c.page != 0), c.page);
        EXPECT_STREQ(board()->GetLink().GetUrl(), c.page);
        EXPECT_TRUE(board()->GetLink().IsVisited());
    }
}

TEST_F(SendToFriend, AMailWithoutRecipientsAGameTooLargeOrAFailingProgramIsReported)
{
    Store(1, 1);
    struct Case {
        const char* to;
        const char* tail;  // how the program ends
        int sizeLimit;     // megabytes
        bool started;      // whether the program got the mail
    };
    // The message is the same in all three rows; started tells them apart. The leading semicolon
    // ends the address list before anna, so no mail is handed over; the second program takes the
    // mail and then fails; the third mail exceeds the limit of 1 and is stopped before the program
    // runs.
    const Case cases[] = {
        {";anna@example.com", "exit 0", 1024, false},
        {"anna@example.com", "exit 75", 1024, true},
        {"anna@example.com", "exit 0", 1, false},  // the game has more than a megabyte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        fs::remove(mail.Path() / "mail");
        // Writes the program anew with this row's ending. The setting made in SetUp is not
        // touched, so this relies on the new program taking the old one's place.
        mailtest::RecordingSendmail(mail.Path(), c.tail);
        AfxGetApp()->WriteProfileInt(platform::mail::kSettingsSection, platform::mail::kSizeLimitEntry, c.sizeLimit);
        const Seen seen = Run({}, {c.to, "ab"});
        EXPECT_EQ(seen.messageBox.value_or(""), "Send Mail failed to send message.");
        EXPECT_EQ(MailSent(), c.started);
        EXPECT_EQ(PageOpened(false), "");
    }
}

TEST_F(SendToFriend, ACommandThatGoesAnotherWayFailsAtOnceAndSaysWhere)
{
    // Answers that cannot close their dialog: the run says so and closes it
    // instead of waiting.
    struct Case {
        const char* what;
        std::optional<int> dontAsk, useMail;  // stored before
        Answer answer;
        MailInput input;
        const char* failure;
        const char* page;  // "" for none
    };
    // The first row is ended at once as the button is disabled. In the second the click merely
    // toggles the check box, so the question stays until the close timer cancels it after 2000 ms,
    // and the cancelled question leads to the friend page. The 1011 is IDC_DONT_ASK as ButtonName
    // prints it and must follow that id.
    const Case cases[] = {
        {"Send is disabled for a To text without \"@\"", 1, 1, {}, {"anna", "Hi"},
         "the mail dialog's Send is disabled", ""},
        {"the question's end is its check box", {}, {}, {0, false, IDC_DONT_ASK}, {},
         "the question's control 1011 left \"Question...\" open", kFriendEn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AfxGetApp()->WriteProfileString("CVezuDlg", "CMailQuestionDlg", nullptr);
        AfxGetApp()->WriteProfileString("CMailQuestionDlg", "bMapi", nullptr);
        Store(c.dontAsk, c.useMail);
        // Passes only if Run adds exactly one non-fatal failure that contains the text, so a
        // second problem in the same run would fail the row.
        EXPECT_NONFATAL_FAILURE(Run(c.answer, c.input), c.failure);
        EXPECT_FALSE(MailSent());
        EXPECT_EQ(PageOpened(*c.page != 0), c.page);
        EXPECT_TRUE(IsWindowEnabled(board()->m_hWnd));
    }
}

}  // namespace
