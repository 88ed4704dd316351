// The game's URL opener on a desktop of the test's own: the shell's way to
// the browser, the fallback through the ".htm" association's open command
// with a quoted placeholder, a bare one and none, no association at all, a
// missing browser, the texts of every failure code, and the language code
// by the user's locale.
#include <QMessageBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/Afx.h"
#include "platform/shell/Registry.h"
#include "platform/shell/Shell.h"
#include "tests/platform/DialogTestSupport.h"
#include "tests/platform/shell/XdgTree.h"
#include "ui/UrlOpener.h"

namespace {

namespace fs = std::filesystem;
using xdgtest::XdgTree;
using Words = std::vector<std::string>;

// The test bodies don't use this object by name, but the message box of ReportUrlError is expected
// to carry its "Quorvel" as the caption, so the two strings must change together.
class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("Quorvel") {}
};
CTestApp g_app;

const char* const kUrl = "http://www.example.com/en/serapplets.html";

// The recorded WinExec line belongs to the process, not to a test. It is therefore overwritten
// first, so that finding it unchanged afterwards shows that OpenUrl was content with the shell's
// answer.
TEST(OpenUrl, TheShellOpensItAndTheRegistryIsNotAsked)
{
    XdgTree tree;
    const fs::path browser = tree.Browser();
    tree.Entry("web.desktop", browser.string() + " %u");
    tree.DefaultBrowser("web.desktop");
    WinExec("", SW_SHOW);  // marks the last command line as empty

    // As with ShellExecute, a result above 32 means success and 32 or less is a failure code.
    EXPECT_GT(OpenUrl(xdgtest::UnsafeUrl(), SW_SHOW), 32);
    EXPECT_EQ(XdgTree::ArgsOf(browser), Words{xdgtest::UnsafeUrl()});
    EXPECT_STREQ(platform::LastWinExecCommandLine(), "") << "no fallback ran";
}

// The command is cut at its placeholder, and a blank and the address are appended, so whatever
// followed the placeholder is lost. From " --new %u" the part " --new " stays, and the added blank
// makes two before the address. Without a placeholder nothing is cut and there is just the one
// added blank.
TEST(OpenUrl, FallbackStartsTheHtmOpenCommandUpToItsPlaceholder)
{
    struct Case {
        const char* name;
        std::string afterBrowser;  // the Exec line after the browser's quoted path
        std::string lineAfterBrowser;
    };
    const std::string url = kUrl;
    const Case cases[] = {
        {"quoted placeholder and a switch", " \"%u\" -nohome", "  " + url},
        {"bare placeholder and a switch", " %u -nohome", "  " + url},
        {"no placeholder", "", " " + url},
        {"own arguments before it", " --new %u", " --new  " + url},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XdgTree tree;
        const fs::path browser = tree.Browser("browser", true);
        // The path goes into the entry with its quotation marks, and the same quoted form is
        // expected at the start of the recorded command line.
        tree.Entry("web.desktop", XdgTree::Quoted(browser) + c.afterBrowser);
        // Web pages are associated, http URLs are not: the shell fails.
        tree.MimeApps(tree.root / "config/mimeapps.list", {{"text/html", "web.desktop"}});

        EXPECT_GT(OpenUrl(kUrl, SW_SHOW), 32);
        EXPECT_EQ(platform::LastWinExecCommandLine(), XdgTree::Quoted(browser) + c.lineAfterBrowser);
        // Holds no value if the browser did not start, so it must be asserted before the lines
        // below dereference it.
        const std::optional<Words> args = XdgTree::ArgsOf(browser);
        ASSERT_TRUE(args);
        // Just the last word is compared, because the row with "--new" passes an argument of its
        // own ahead of the address.
        EXPECT_EQ(args->back(), url);
        EXPECT_EQ(std::count(args->begin(), args->end(), "-nohome"), 0);
    }
}

TEST(OpenUrl, FallbackHandsAUnsafeUrlOnAsOneArgument)
{
    XdgTree tree;
    const fs::path browser = tree.Browser();
    tree.Entry("web.desktop", browser.string() + " %u");
    tree.MimeApps(tree.root / "config/mimeapps.list", {{"text/html", "web.desktop"}});
    const fs::path cwd = fs::current_path();
    // A command run by mistake would create "pwned" relative to the working directory. Moving into
    // the tree makes it land where the check below looks, and the old directory is put back for
    // the tests that follow.
    fs::current_path(tree.root);
    EXPECT_GT(OpenUrl(xdgtest::UnsafeUrl(), SW_SHOW), 32);
    EXPECT_EQ(XdgTree::ArgsOf(browser), Words{xdgtest::UnsafeUrl()});
    EXPECT_FALSE(fs::exists(tree.root / "pwned"));
    fs::current_path(cwd);
}

// The fallback never lets a shell read the address, never splits it and
// never hands it over where it would be taken for an option.
TEST(OpenUrl, FallbackHandsTheAddressOverAsOneWordOnly)
{
    struct Case {
        const char* name;
        std::string execAfterBrowser;  // the Exec line is "<browser>" and this; "" for none
        std::string url;
        bool started;
        int expected;  // when nothing starts: the shell's failure
    };
    // Has no blank of its own, yet a shell would read two commands in it: the semicolon ends the
    // first, and ${IFS} expands to blanks, which gives "touch pwned".
    const std::string touch = "http://example.com/?a=1;touch${IFS}pwned";
    // To a shell the ampersand would end the command and send it to the background, so the browser
    // would get the address without "&b=2".
    const std::string amp = "http://example.com/?a=1&b=2";
    // Here the placeholder stands inside the text that sh parses, so an address put there would
    // become part of the command.
    const std::string viaShell = "\"/bin/sh\" -c \"browser %u\"";
    // The third row also goes through sh but is expected to start. The address follows the script
    // as a separate word, which sh receives as $1 and expands within quotation marks, with the
    // browser as $0, so its ampersand is never parsed.
    const Case cases[] = {
        {"an address for a shell command line", viaShell, touch, false, SE_ERR_NOASSOC},
        {"an address with an ampersand for a shell command line", viaShell, amp, false, SE_ERR_NOASSOC},
        {"an ampersand through a shell that takes it as its argument",
         "\"/bin/sh\" -c \"exec \\\"\\$0\\\" \\\"\\$1\\\"\" \"<browser>\" %u", amp, true, 0},
        {"an address that begins with a dash", " %u", "-nohome", false, SE_ERR_FNF},
        {"a long option", " %u", "--new-window=http://example.com/", false, SE_ERR_FNF},
        {"an address with a blank", " %u", "http://example.com/a b", false, SE_ERR_NOASSOC},
        {"an address with a quotation mark", " %u", "http://example.com/a\"b", false, SE_ERR_NOASSOC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XdgTree tree;
        const fs::path browser = tree.Browser();
        std::string exec = c.execAfterBrowser;
        // Puts the real path in place of each marker, 9 being the length of "<browser>". The loop
        // ends because the path put in does not contain the marker again.
        for (size_t at; (at = exec.find("<browser>")) != std::string::npos;) exec.replace(at, 9, browser.string());
        // Searching backwards from position 0 tests the beginning alone. Rows that name /bin/sh
        // are complete command lines, while " %u" still needs the quoted browser in front.
        if (exec.rfind("\"/bin/sh\"", 0) != 0) exec = XdgTree::Quoted(browser) + exec;
        // "browser" inside the shell's command: the stand-in on PATH.
        tree.Set("PATH", (tree.root / "bin").string() + ":" + std::getenv("PATH"));
        tree.Entry("web.desktop", exec);
        tree.MimeApps(tree.root / "config/mimeapps.list", {{"text/html", "web.desktop"}});
        const fs::path cwd = fs::current_path();
        fs::current_path(tree.root);
        // Needed anew for each row: the row that does start a browser leaves its command line
        // behind, and the next row expects an empty one.
        WinExec("", SW_SHOW);

        const int result = OpenUrl(c.url.c_str(), SW_SHOW);
        if (c.started) {
            EXPECT_GT(result, 32);
            EXPECT_EQ(XdgTree::ArgsOf(browser), Words{c.url});
        } else {
            EXPECT_EQ(result, c.expected);
            EXPECT_STREQ(platform::LastWinExecCommandLine(), "") << "no fallback ran";
            EXPECT_FALSE(XdgTree::ArgsOf(browser, 500)) << "the browser started";
        }
        EXPECT_FALSE(fs::exists(tree.root / "pwned"));
        // The checks in this loop are EXPECTs, not ASSERTs, so a failed one still gets here and
        // the next row does not begin in this row's directory.
        fs::current_path(cwd);
    }
}

TEST(OpenUrl, FailuresReturnTheirCodes)
{
    struct Case {
        const char* name;
        void (*arrange)(XdgTree&);
        int expected;
    };
    // The codes differ by how far the lookup gets: without a usable open command it is
    // SE_ERR_NOASSOC, while a command naming a program that was never created gives
    // ERROR_FILE_NOT_FOUND.
    const Case cases[] = {
        {"no association at all", [](XdgTree&) {}, SE_ERR_NOASSOC},
        {"a browser that is missing",
         [](XdgTree& t) {
             t.Entry("web.desktop", (t.root / "bin" / "gone").string() + " %u");
             t.DefaultBrowser("web.desktop");
         },
         ERROR_FILE_NOT_FOUND},
        {"an association without an open command",
         [](XdgTree& t) {
             t.Entry("web.desktop", "");
             t.DefaultBrowser("web.desktop");
         },
         SE_ERR_NOASSOC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each row keeps the entry and default browser of one row from serving the
        // next.
        XdgTree tree;
        c.arrange(tree);
        EXPECT_EQ(OpenUrl(kUrl, SW_SHOW), c.expected);
    }
}

TEST(ReportUrlError, EveryCodeHasItsText)
{
    struct Case {
        int code;
        const char* text;
    };
    // 32 is still a failure and has its text. Codes without a text of their own, such as 4 and -7,
    // fall to the last form, which prints the number with its sign.
    const Case cases[] = {
        {0, "The operating system is out\nof memory or resources."},
        {2, "The specified file was not found."},
        {3, "The specified path was not found."},
        {5, "The operating system denied\naccess to the specified file."},
        {8, "There was not enough memory to complete the operation."},
        {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
        {26, "A sharing violation occurred. "},
        {27, "The filename association is\nincomplete or invalid."},
        {28, "The DDE transaction could not\nbe completed because the request timed out."},
        {29, "The DDE transaction failed."},
        {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
        {31, "There is no application associated\nwith the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
        {4, "Unknown Error (4) occurred."},
        {-7, "Unknown Error (-7) occurred."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Has to be set up before the call, since a modal box would otherwise wait for an answer.
        // What the box showed is read from the result afterwards.
        auto seen = dialogtest::AnswerNextMessageBox(IDOK);
        ReportUrlError(c.code);
        ASSERT_TRUE(seen->shown);
        EXPECT_EQ(seen->text, std::string("Can't open link:\n\n") + c.text);
        EXPECT_EQ(seen->icon, QMessageBox::Warning);
        EXPECT_EQ(seen->caption, "Quorvel");
        EXPECT_EQ(seen->buttons.size(), 1u);
    }
}

TEST(GetLanguageCode, ByTheUsersLocale)
{
    struct Case {
        const char* lang;
        int code;
    };
    // The language alone does not decide: es_ES, es_MX and es_PR give 6, but es_US gives 2 like
    // English. 2 is also the result for C, POSIX and ja_JP.
    const Case cases[] = {
        {"de_DE.UTF-8", 1}, {"de_AT.UTF-8", 1}, {"de_CH.UTF-8", 1}, {"de_LU", 1},  {"de_LI", 1}, {"en_US.UTF-8", 2},
        {"en_GB.UTF-8", 2}, {"C", 2},           {"POSIX", 2},       {"ja_JP", 2},  {"fr_FR", 3}, {"fr_CA", 3},
        {"fr_MC", 3},       {"it_CH", 4},       {"cs_CZ", 5},       {"es_ES", 6},  {"es_MX", 6}, {"es_PR", 6},
        {"es_US", 2},       {"pt_BR", 7},       {"pt_PT", 7},       {"pl_PL", 8},  {"hu_HU", 9}, {"nl_BE", 10},
        {"da_DK", 11},
    };
    XdgTree tree;  // keeps and restores the environment
    // LC_ALL and LC_MESSAGES both outrank LANG. Left set by the environment the tests run in,
    // either would hide the values the loop puts into LANG.
    tree.Unset("LC_ALL");
    tree.Unset("LC_MESSAGES");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        tree.Set("LANG", c.lang);
        EXPECT_EQ(GetLanguageCode(), c.code);
    }
    // Asked anew each time, in the locale variables' order.
    tree.Set("LC_MESSAGES", "de_DE.UTF-8");
    // LANG still holds da_DK from the last row, which alone would give 11, so 1 shows that
    // LC_MESSAGES goes before it.
    EXPECT_EQ(GetLanguageCode(), 1);
    tree.Set("LC_ALL", "");
    // An empty LC_ALL counts as not set, so LC_MESSAGES still decides. Once it has a value, as
    // below, it overrides the German LC_MESSAGES.
    EXPECT_EQ(GetLanguageCode(), 1);
    tree.Set("LC_ALL", "da_DK.UTF-8");
    EXPECT_EQ(GetLanguageCode(), 11);
}

}  // namespace
