// The shell on a desktop of the test's own: ShellExecuteA through the real
// xdg-open to a desktop entry and a browser stand-in, its results mapped
// from xdg-open's exit codes (a stand-in xdg-open first on PATH), the
// registry's HKEY_CLASSES_ROOT over the XDG associations, and WinExec's
// words and failures.
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Windows.h"
#include "platform/shell/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/shell/Xdg.h"
#include "tests/platform/shell/XdgTree.h"

namespace {

namespace fs = std::filesystem;
using xdgtest::XdgTree;
using Words = std::vector<std::string>;

INT_PTR Open(const char* file, const char* verb = "open", const char* directory = nullptr)
{
    return reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, verb, file, "--ignored", directory, SW_SHOW));
}

// The default value of a key of HKEY_CLASSES_ROOT, or the error.
struct Read {
    LONG error;
    std::string value;
};
// Opens the key, reads its default value and closes it again. A key that cannot be opened and a
// value that cannot be read both come back in error, so a caller that must tell them apart has to
// open the key itself. The value is empty whenever error is not ERROR_SUCCESS.
Read Default(const char* subKey)
{
    HKEY key = nullptr;
    LONG error = RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey, 0, KEY_QUERY_VALUE, &key);
    if (error != ERROR_SUCCESS) return {error, ""};
    char buffer[MAX_PATH] = "";
    // Goes in as the room in the buffer and comes back as the bytes the value takes, terminator
    // included.
    LONG size = sizeof(buffer);
    error = RegQueryValueA(key, nullptr, buffer, &size);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    return {error, error == ERROR_SUCCESS ? buffer : ""};
}

// ---------------------------------------------------------------- ShellExecuteA

TEST(ShellExecute, OpensUrlWithDefaultBrowserAsOneUnchangedArgument)
{
    XdgTree tree;
    const fs::path browser = tree.Browser();
    tree.Entry("testbrowser.desktop", browser.string() + " --new-window %u");
    tree.DefaultBrowser("testbrowser.desktop");
    const fs::path cwd = fs::current_path();
    // The URL holds a command that would create a file named pwned in the working directory if a
    // shell ever expanded it. Moving into the tree makes that file land where the check below
    // looks for it.
    fs::current_path(tree.root);

    EXPECT_GT(Open(xdgtest::UnsafeUrl()), 32);
    // ArgsOf polls for the record, as the browser may still be starting when ShellExecuteA
    // returns. On a timeout it gives nullopt, which is unequal to any list of words, so a browser
    // that never ran fails here too.
    EXPECT_EQ(XdgTree::ArgsOf(browser), (Words{"--new-window", xdgtest::UnsafeUrl()}));
    EXPECT_FALSE(fs::exists(tree.root / "pwned"));
    // Must come before the tree is destroyed: its folder is deleted then, and later tests would be
    // left in a working directory that no longer exists.
    fs::current_path(cwd);
}

TEST(ShellExecute, WithoutAnyApplicationThereIsNoAssociation)
{
    // A new tree holds no desktop entry and no mimeapps.list, and its BROWSER names a program that
    // does not exist, so xdg-open has nothing left to try.
    XdgTree tree;
    EXPECT_EQ(Open("http://example.com/"), SE_ERR_NOASSOC);
    tree.Unset("DISPLAY");  // xdg-open then ignores desktop entries altogether
    EXPECT_EQ(Open("http://example.com/"), SE_ERR_NOASSOC);
}

// A stand-in xdg-open first on PATH: it records its arguments and working
// directory, then ends as told.
fs::path FakeXdgOpen(XdgTree& tree, const std::string& ending)
{
    const fs::path script = tree.root / "bin" / "xdg-open";
    // The record has the form that ArgsOf reads, NUL-ended strings, with the working directory as
    // the last one. It is written before the ending runs, so it is complete once the script has
    // exited, and a script that kills itself or sleeps still leaves it behind.
    XdgTree::Write(script, "#!/bin/sh\n"
                           "{ for a in \"$@\"; do printf '%s\\0' \"$a\"; done; printf '%s\\0' \"$PWD\"; } > \"$0.args\"\n" +
                               ending + "\n");
    chmod(script.c_str(), 0755);
    // The old PATH stays behind the new folder because the endings need programs such as sleep.
    // Set remembers the value from before the test, and the tree's destructor puts it back.
    tree.Set("PATH", (tree.root / "bin").string() + ":" + std::getenv("PATH"));
    return script;
}

TEST(ShellExecute, ResultsFollowXdgOpensExitStatus)
{
    struct Case {
        const char* ending;
        INT_PTR expected;  // 33 stands for any success
    };
    // Statuses 1 to 5 are xdg-open's own. Status 9 and a death by signal, where there is no exit
    // status at all, stand for whatever else can happen and count as a failed application.
    const Case cases[] = {
        {"exit 0", 33},
        {"exit 1", SE_ERR_FNF},             // syntax: a name that looks like an option
        {"exit 2", SE_ERR_FNF},             // the file does not exist
        {"exit 3", SE_ERR_NOASSOC},         // no method available
        {"exit 4", SE_ERR_ASSOCINCOMPLETE},  // the application failed
        {"exit 5", SE_ERR_ACCESSDENIED},    // the file cannot be read
        {"exit 9", SE_ERR_ASSOCINCOMPLETE},
        {"kill -9 $$", SE_ERR_ASSOCINCOMPLETE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        // A tree for each case, since a record left by the case before would satisfy ArgsOf even
        // if nothing had been started this time.
        XdgTree tree;
        const fs::path fake = FakeXdgOpen(tree, c.ending);
        const INT_PTR result = Open("/tmp/some file.html", "open", tree.root.c_str());
        if (c.expected == 33) {
            EXPECT_GT(result, 32);
        } else {
            EXPECT_EQ(result, c.expected);
        }
        // The file alone, no parameters; the directory is the working one.
        EXPECT_EQ(XdgTree::ArgsOf(fake), (Words{"/tmp/some file.html", tree.root.string()}));
    }
}

TEST(ShellExecute, LaunchStillRunningAfterTheBriefWaitCountsAsSuccess)
{
    XdgTree tree;
    const fs::path pidFile = tree.root / "pid";
    // The exec lets sleep take over the shell's process, so the number written to the file is that
    // of the sleeping program itself and the kill below reaches it, not a parent that would leave
    // it behind.
    FakeXdgOpen(tree, "echo $$ > '" + pidFile.string() + "'; exec sleep 60");
    EXPECT_GT(Open("http://example.com/"), 32);
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    // The number stays 0 when the file is missing or empty, and kill with 0 signals the whole
    // process group, the test included. The assertion has to stand before both calls of kill.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing; it just asks whether the process exists.
    EXPECT_EQ(kill(pid, 0), 0) << "xdg-open is still running";
    kill(pid, SIGKILL);
}

TEST(ShellExecute, EventsAreHandledWhileTheLaunchIsWaitedFor)
{
    struct Case {
        const char* ending;
        INT_PTR expected;  // 33 stands for any success
    };
    const Case cases[] = {
        {"sleep 0.3; exit 0", 33},
        {"sleep 0.3; exit 4", SE_ERR_ASSOCINCOMPLETE},  // a failure is still reported as one
        {"sleep 0.3; exit 3", SE_ERR_NOASSOC},
        {"exec sleep 60", 33},                           // still running after the wait
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        XdgTree tree;
        const fs::path pidFile = tree.root / "pid";
        FakeXdgOpen(tree, "echo $$ > '" + pidFile.string() + "'; " + c.ending);
        bool returned = false;
        bool handledBefore = false;
        // A zero timer fires when an event loop next runs, and the one loop that can run before
        // returned is set is the one inside Open. If Open blocked without handling events,
        // handledBefore would still be false at the check.
        QTimer::singleShot(0, [&]() { handledBefore = !returned; });
        const INT_PTR result = Open("http://example.com/");
        returned = true;
        EXPECT_TRUE(handledBefore) << "a timer waited for the launch";
        if (c.expected == 33) {
            EXPECT_GT(result, 32);
        } else {
            EXPECT_EQ(result, c.expected);
        }
        pid_t pid = 0;
        std::ifstream(pidFile) >> pid;
        // This matters for the case that sleeps for 60 seconds, whose program would outlive the
        // test. The check for a positive number keeps kill from being called with 0, which means
        // the test's own process group.
        if (pid > 0) kill(pid, SIGKILL);
    }
}

// The application's quit ends every loop, the wait's too; the rest of the
// wait goes on without events, so the outcome is still the real one.
TEST(ShellExecute, AQuitDuringTheWaitKeepsTheOutcome)
{
    XdgTree tree;
    FakeXdgOpen(tree, "sleep 0.5; exit 4");
    INT_PTR result = 0;
    bool quitDuringTheWait = false;
    // Open has to run inside the message loop here, so that the quit meets a loop nested in
    // another one. At 0 ms the launch starts, at 100 ms the second timer fires within the wait and
    // quits, at 500 ms the script ends with 4. A wait cut short at the quit would take the script
    // for one still running and report success.
    QTimer::singleShot(0, [&]() { result = Open("http://example.com/"); });
    QTimer::singleShot(100, [&]() {
        // Open has not returned as long as result holds its initial 0, which proves that the quit
        // came during the wait and not after it.
        quitDuringTheWait = result == 0;
        PostQuitMessage(0);
    });
    RunMessageLoop();
    EXPECT_TRUE(quitDuringTheWait);
    EXPECT_EQ(result, SE_ERR_ASSOCINCOMPLETE);
}

TEST(ShellExecute, RefusalsBeforeAnythingStarts)
{
    XdgTree tree;
    const fs::path fake = FakeXdgOpen(tree, "exit 0");
    EXPECT_EQ(Open("http://example.com/", "print"), SE_ERR_NOASSOC);
    EXPECT_EQ(Open(""), SE_ERR_FNF);
    EXPECT_EQ(Open("http://example.com/", "open", (tree.root / "no such folder").c_str()), SE_ERR_PNF);
    // A name that begins with a dash would be an option.
    EXPECT_EQ(Open("-x"), SE_ERR_FNF);
    EXPECT_EQ(Open("--version"), SE_ERR_FNF);
    EXPECT_FALSE(XdgTree::Started(fake));
    EXPECT_GT(Open("http://example.com/", nullptr), 32) << "no verb is the open verb";
}

TEST(ShellExecute, WithoutXdgOpenThereIsNoMethod)
{
    XdgTree tree;
    // The tree's bin folder becomes the whole PATH, and it is empty in this test, so the real
    // xdg-open is out of reach.
    tree.Set("PATH", tree.root / "bin");
    EXPECT_EQ(Open("http://example.com/"), SE_ERR_NOASSOC);
}

// ---------------------------------------------------------------- registry

TEST(Registry, HtmNamesTheDefaultBrowserWhoseOpenCommandIsItsExecLine)
{
    XdgTree tree;
    // An entry in a subfolder gets its id from the relative path with the slash turned into a
    // dash: vendor/web.desktop is named vendor-web.desktop, in the lists as well as in the
    // registry.
    tree.Entry("vendor/web.desktop", "/opt/web/run --new %U");
    tree.DefaultBrowser("vendor-web.desktop");

    EXPECT_EQ(Default(".htm").value, "vendor-web.desktop");
    // Extensions and the fixed key names are matched without regard to case, and .html leads to
    // the same application as .htm.
    EXPECT_EQ(Default(".HTML").value, "vendor-web.desktop");
    EXPECT_EQ(Default("vendor-web.desktop\\Shell\\Open\\Command").value, "/opt/web/run --new %1");

    // Step by step, and the subkey read through RegQueryValueA.
    HKEY shell = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "vendor-web.desktop\\shell", 0, KEY_READ, &shell), ERROR_SUCCESS);
    char value[MAX_PATH] = "";
    LONG size = sizeof(value);
    EXPECT_EQ(RegQueryValueA(shell, "open\\command", value, &size), ERROR_SUCCESS);
    EXPECT_STREQ(value, "/opt/web/run --new %1");
    EXPECT_EQ(size, static_cast<LONG>(std::strlen(value) + 1));
    // The call before has overwritten size with the length of the value, 22 for these 21
    // characters and the terminator, so the room must be set again.
    size = sizeof(value);
    EXPECT_EQ(RegQueryValueA(shell, nullptr, value, &size), ERROR_FILE_NOT_FOUND) << "no default value";
    EXPECT_EQ(RegCloseKey(shell), ERROR_SUCCESS);
    // A handle that has been closed must be recognised as such and refused.
    EXPECT_EQ(RegCloseKey(shell), ERROR_INVALID_HANDLE);
}

TEST(Registry, TheExecLinesArgumentsInTheShellsForm)
{
    struct Case {
        const char* exec;
        std::string command;
    };
    XdgTree tree;
    const std::string entryFile = (tree.root / "data/applications/b.desktop").string();
    const Case cases[] = {
        {"b %f", "b %1"},
        {"b %F -x", "b %1 -x"},
        {"b \"%u\"", "b \"%1\""},
        {"b %i %c", "b --icon web-icon \"Test Browser\""},
        {"b --name=%c %u", "b \"--name=Test Browser\" %1"},
        {"b %k", "b " + entryFile},
        {"b 100%% %d%D%n%N%v%m %u", "b 100% %1"},
        {"b\\sc \\\\x %u", "b c \\x %1"},
        {"\"/opt/my web/b\" --new %U", "\"/opt/my web/b\" --new %1"},
        {"b \"\" \"a\\\\\\\\b\" \"\\$x\\`y\\\"\" %u", "b \"\" a\\b \"\\$x\\`y\\\"\" %1"},
        // A shell command that takes the address as its own argument.
        {"/bin/sh -c \"exec b \\\"\\$1\\\"\" sh %u", "/bin/sh -c \"exec b \\\"\\$1\\\"\" sh %1"},
        {"b", "b"},
    };
    tree.DefaultBrowser("b.desktop");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        // The same entry is rewritten for each case and read through the same key, so an answer
        // remembered from an earlier case would fail the next one.
        tree.Entry("b.desktop", c.exec, "Icon=web-icon\n");
        const Read read = Default("b.desktop\\shell\\open\\command");
        EXPECT_EQ(read.error, ERROR_SUCCESS);
        EXPECT_EQ(read.value, c.command);
        // The words come back as the entry's arguments.
        EXPECT_EQ(platform::xdg::SplitCommandLine(read.value), platform::xdg::SplitCommandLine(c.command));
    }
}

// Exec lines that do not parse by the desktop-entry rules, or whose address
// could not be handed over as one word of its own: no open command at all.
TEST(Registry, ExecLinesWithoutAnOpenCommand)
{
    // These rules are stricter than those of SplitCommandLine, which accepts an open quote and
    // quotes around part of a word. The last line shows why a literal %1 is refused: it would come
    // out as "b %1 %1", where the text can no longer be told from the place of the address.
    const char* const refused[] = {
        "/bin/sh -c \"browser %u\"",  // a field code inside a quoted argument
        "b \"open to the end %u",
        "b a\"b c\"d %u",             // quotes around part of an argument
        "b \"x\"y %u",
        "b \"\\q\" %u",             // an escape that quoting does not know
        "b %x %u",                    // a field code that does not exist
        "b %u 50%",                   // a lone percent sign
        "b %u %f",                    // two addresses
        "b --urls=%U",                // a list code that is not an argument of its own
        "b --url=%u",                 // the address glued to an option
        "b --icon=%i %u",
        "%u",                         // the address as the program
        "\"\" %u",
        "b %%1 %u",                   // the placeholder's text elsewhere
    };
    XdgTree tree;
    tree.DefaultBrowser("b.desktop");
    for (const char* exec : refused) {
        SCOPED_TRACE(exec);
        tree.Entry("b.desktop", exec);
        EXPECT_EQ(Default("b.desktop\\shell\\open\\command").error, ERROR_FILE_NOT_FOUND);
        HKEY key = nullptr;
        // Default gives the same error for a missing class and a missing command. Opening the
        // class on its own shows that the entry was found and just its command is withheld.
        EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "b.desktop", 0, KEY_READ, &key), ERROR_SUCCESS) << "the class is there";
        RegCloseKey(key);
    }
}

TEST(Registry, DefaultApplicationAsXdgMimeFindsIt)
{
    struct Case {
        const char* name;
        void (*arrange)(XdgTree&);
        const char* expected;
    };
    const Case cases[] = {
        {"the user's configuration beats the data folders",
         [](XdgTree& t) {
             t.MimeApps(t.root / "data/applications/mimeapps.list", {{"text/html", "a.desktop"}});
             t.MimeApps(t.root / "config/mimeapps.list", {{"text/html", "b.desktop"}});
         },
         "b.desktop"},
        {"the desktop's own list comes first",
         [](XdgTree& t) {
             t.MimeApps(t.root / "config/mimeapps.list", {{"text/html", "a.desktop"}});
             // The file name begins with the XDG_CURRENT_DESKTOP value that the tree sets,
             // X-Generic, in lower case.
             t.MimeApps(t.root / "config/x-generic-mimeapps.list", {{"text/html", "b.desktop"}});
         },
         "b.desktop"},
        {"the first installed one of a list",
         [](XdgTree& t) { t.MimeApps(t.root / "config/mimeapps.list", {{"text/html", "gone.desktop;b.desktop;a.desktop"}}); },
         "b.desktop"},
        {"a hidden entry counts as deleted",
         [](XdgTree& t) {
             t.Entry("a.desktop", "a %u", "Hidden=true\n");
             t.MimeApps(t.root / "config/mimeapps.list", {{"text/html", "a.desktop;b.desktop"}});
         },
         "b.desktop"},
        {"the system's configuration",
         [](XdgTree& t) { t.MimeApps(t.root / "sysconfig/mimeapps.list", {{"text/html", "a.desktop"}}); },
         "a.desktop"},
        {"mimeinfo.cache when no list names one",
         [](XdgTree& t) {
             // The text/plain line comes first and names the other application, so a reader that
             // did not match the type would answer b.desktop.
             XdgTree::Write(t.root / "sysdata/applications/mimeinfo.cache",
                            "[MIME Cache]\ntext/plain=b.desktop;\ntext/html=a.desktop;b.desktop;\n");
         },
         "a.desktop"},
        {"no association", [](XdgTree&) {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XdgTree tree;
        tree.Entry("a.desktop", "a %u");
        tree.Entry("b.desktop", "b %u");
        // Runs after both entries are written: the losing application is installed too, so the
        // lists decide, and the hidden case can overwrite a.desktop.
        c.arrange(tree);
        const Read read = Default(".htm");
        if (*c.expected) {
            EXPECT_EQ(read.error, ERROR_SUCCESS);
            EXPECT_EQ(read.value, c.expected);
        } else {
            EXPECT_EQ(read.error, ERROR_FILE_NOT_FOUND);
        }
    }
}

TEST(Registry, UsersEntryShadowsTheSystemsOfTheSameId)
{
    XdgTree tree;
    tree.Entry("web.desktop", "system-web %u", "", tree.root / "sysdata/applications");
    tree.DefaultBrowser("web.desktop");
    EXPECT_EQ(Default("web.desktop\\shell\\open\\command").value, "system-web %1");
    // Written after the first read, so the second one also shows that a new entry takes effect at
    // once.
    tree.Entry("web.desktop", "own-web %u");
    EXPECT_EQ(Default("web.desktop\\shell\\open\\command").value, "own-web %1");
}

// Files that are not regular (a FIFO would block the reader until someone
// writes to it) count as absent: the next place answers.
TEST(Registry, OnlyRegularFilesAreRead)
{
    struct Case {
        const char* name;
        const char* file;  // below the test's root
        bool fifo;         // else a folder
    };
    const Case cases[] = {
        {"the user's mimeapps.list", "config/mimeapps.list", true},
        {"the desktop's own list", "config/x-generic-mimeapps.list", true},
        {"a data folder's list", "data/applications/mimeapps.list", true},
        {"a data folder's defaults.list", "data/applications/defaults.list", true},
        {"the user's mimeinfo.cache", "data/applications/mimeinfo.cache", true},
        {"a folder as mimeapps.list", "config/mimeapps.list", false},
        {"a desktop entry", "data/applications/a.desktop", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XdgTree tree;
        // The regular entry and the cache lie in the system's data folder, which is searched after
        // the user's, so the look-up has to get past the special file to find them. In the last
        // case the FIFO has the entry's own id and would otherwise shadow it.
        tree.Entry("a.desktop", "a %u", "", tree.root / "sysdata/applications");
        // Read last of all.
        XdgTree::Write(tree.root / "sysdata/applications/mimeinfo.cache", "[MIME Cache]\ntext/html=a.desktop;\n");
        const fs::path special = tree.root / c.file;
        fs::remove(special);
        if (c.fifo) {
            ASSERT_EQ(mkfifo(special.c_str(), 0600), 0);
        } else {
            fs::create_directories(special);
        }

        // The look-up runs on a thread of its own, since opening a FIFO to read waits for a writer
        // and would hang the test. Its result joins both reads, the application and its command,
        // as in "a.desktop a %1", so that a FIFO in place of the entry is met as well.
        std::packaged_task<Read()> lookUp([]() {
            Read r = Default(".htm");
            if (r.error == ERROR_SUCCESS) {
                const std::string command = Default((r.value + "\\shell\\open\\command").c_str()).value;
                r.value.append(" ").append(command);
            }
            return r;
        });
        std::future<Read> answer = lookUp.get_future();
        std::thread reader(std::move(lookUp));
        if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Not a fatal failure: returning from here would destroy a thread that has not been
            // joined, which ends the whole program.
            ADD_FAILURE() << "the look-up blocks on " << c.file;
            // A writer that comes and goes lets the reader see the end.
            const int fd = open(special.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
        }
        reader.join();
        const Read read = answer.get();
        EXPECT_EQ(read.error, ERROR_SUCCESS);
        EXPECT_EQ(read.value, "a.desktop a %1");
    }
}

TEST(Registry, MissingKeysSizesAndRefusals)
{
    XdgTree tree;
    tree.Entry("web.desktop", "web %u");
    tree.Entry("noexec.desktop", "");
    tree.DefaultBrowser("web.desktop");

    // One name for each way to be missing: an extension without an application, an unknown id, a
    // verb other than open, a key below the command, and an entry whose Exec line is empty.
    for (const char* missing : {".txt", "other.desktop", "web.desktop\\shell\\print", "web.desktop\\shell\\open\\command\\x",
                                "noexec.desktop\\shell\\open\\command"}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(Default(missing).error, ERROR_FILE_NOT_FOUND);
    }

    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".htm", 0, KEY_WRITE, &key), ERROR_ACCESS_DENIED);
    // An address that the registry never gave out as a key.
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(&tree), ".htm", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".htm", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    LONG size = 0;
    // Without a buffer the call just reports the size needed: 12 for the 11 characters of
    // web.desktop and the terminator.
    EXPECT_EQ(RegQueryValueA(key, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, static_cast<LONG>(sizeof("web.desktop")));
    char small[4] = "xyz";
    size = sizeof(small);
    // The value needs 12 bytes and there are 4. The size needed is reported all the same, and the
    // old text must stay whole, not be replaced by a cut-off value.
    EXPECT_EQ(RegQueryValueA(key, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, static_cast<LONG>(sizeof("web.desktop")));
    EXPECT_STREQ(small, "xyz");
    RegCloseKey(key);
}

// ---------------------------------------------------------------- WinExec

TEST(WinExec, WordsByTheDesktopEntryQuotingRules)
{
    struct Case {
        const char* line;
        Words words;
    };
    // Outside quotes a backslash is an ordinary character, so Windows paths survive. Inside them
    // it escapes a double quote, a backslash, a dollar sign or a backtick and otherwise stays, as
    // in a\qb. Quotes do not end a word: a"b c"d is the single word ab cd. What a shell would
    // expand or split at is plain text here.
    const Case cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"\ta\nb ", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"\"a\\\"b\" \"c\\\\d\" \"\\$e\\`f\"", {"a\"b", "c\\d", "$e`f"}},
        {"\"a\\qb\"", {"a\\qb"}},
        {"C:\\path\\b.exe x\\y", {"C:\\path\\b.exe", "x\\y"}},
        {"a\"b c\"d", {"ab cd"}},
        {"x \"\" y", {"x", "", "y"}},
        {"x \"open to the end", {"x", "open to the end"}},
        {"$(id) `id` a;b|c&d", {"$(id)", "`id`", "a;b|c&d"}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(platform::xdg::SplitCommandLine(c.line), c.words);
    }
    // What QuoteWord writes must split back into the same single word. The empty word is the edge
    // case: it needs quotes to be there at all.
    for (const char* word : {"plain", "two words", "q\"uo`te$s\\", ""})
        EXPECT_EQ(platform::xdg::SplitCommandLine(platform::xdg::QuoteWord(word)), Words{word});
}

TEST(WinExec, StartsTheProgramWithItsWordsWithoutAShell)
{
    XdgTree tree;
    const fs::path browser = tree.Browser("browser", true);
    // The program's path holds a blank and is quoted; the URL has neither blank nor double quote,
    // so it stays one word as it is, its backslash included.
    const std::string line = XdgTree::Quoted(browser) + "  " + xdgtest::UnsafeUrl() + " \"two words\"";
    const fs::path cwd = fs::current_path();
    fs::current_path(tree.root);
    // WinExec reports success by a value above 31, one lower than the limit of ShellExecuteA.
    EXPECT_GT(WinExec(line.c_str(), SW_SHOW), 31u);
    EXPECT_STREQ(platform::LastWinExecCommandLine(), line.c_str());
    EXPECT_EQ(XdgTree::ArgsOf(browser), (Words{xdgtest::UnsafeUrl(), "two words"}));
    EXPECT_FALSE(fs::exists(tree.root / "pwned"));
    fs::current_path(cwd);
}

TEST(WinExec, FailuresByTheirCause)
{
    XdgTree tree;
    const fs::path plain = tree.root / "bin" / "not-executable";
    // Left without the execute bit, so that starting it fails for want of permission.
    XdgTree::Write(plain, "#!/bin/sh\n");
    const fs::path garbage = tree.root / "bin" / "garbage";
    XdgTree::Write(garbage, std::string("\x7f\x01\x02 not a program", 18));
    // With the execute bit set, the start gets past the permission check and fails on the
    // contents.
    chmod(garbage.c_str(), 0755);
    tree.Set("PATH", tree.root / "bin");
    struct Case {
        std::string line;
        UINT expected;
    };
    // A missing file in an existing folder and a missing folder are different errors, so both are
    // tried with full paths. The bare name is looked up on PATH, which is just the tree's bin
    // folder here.
    const Case cases[] = {
        {"", ERROR_FILE_NOT_FOUND},
        {"  ", ERROR_FILE_NOT_FOUND},
        {"no-such-program-anywhere x", ERROR_FILE_NOT_FOUND},
        {(tree.root / "bin" / "missing").string(), ERROR_FILE_NOT_FOUND},
        {XdgTree::Quoted(tree.root / "no folder" / "b") + " x", ERROR_PATH_NOT_FOUND},
        {plain.string(), ERROR_ACCESS_DENIED},
        {garbage.string(), ERROR_BAD_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(WinExec(c.line.c_str(), SW_SHOW), c.expected);
    }
}

}  // namespace
