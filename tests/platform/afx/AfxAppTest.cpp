// The application object: profile integers read from the settings file as
// a person may have edited it, and the choice of the platform (X, Wayland)
// made before Qt loads one.
#include "platform/afx/AfxApp.h"

#include <gtest/gtest.h>

#include <QLibraryInfo>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- profile integers

TEST(AfxAppProfile, StoredNumbersSaturateAndOtherTextsGiveTheDefault)
{
    struct Case {
        const char* stored;
        int expected;
    };
    // No row below expects 7, so a result of 7 can only mean that the default was returned.
    constexpr int kDefault = 7;
    // A row's index becomes its key in the file, so rows can be added or moved freely. The long
    // numbers also go past 64 bits: 9223372036854775808 is one more than a signed 64-bit integer
    // holds, so parsing into a wider type and then clamping would not be enough for it.
    const Case cases[] = {
        {"3", 3},
        {"0", 0},
        {"-2", -2},
        {"+5", 5},
        {"000000000000000000042", 42},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},
        {"4294967295", INT_MAX},
        {"4294967296", INT_MAX},  // wrapped to 0: TopMost off
        {"4294967298", INT_MAX},  // wrapped to 2
        {"-2147483649", INT_MIN},
        {"-4294967295", INT_MIN},  // wrapped to 1
        {"9223372036854775808", INT_MAX},
        {"99999999999999999999999999", INT_MAX},
        {"-99999999999999999999999999", INT_MIN},
        {"", kDefault},
        {"abc", kDefault},
        {"12abc", kDefault},
        {"1.5", kDefault},
        {"1e3", kDefault},
        {"0x10", kDefault},
        {"--3", kDefault},
        {"-", kDefault},
        {"true", kDefault},
    };

    // The file as an editor leaves it, written before the program reads it.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A null pointer must not reach fs::path below, so the test ends here when the variable is
    // unset.
    ASSERT_NE(config, nullptr) << "the test main gives every test its own folders";
    // Folder and file name have to match the registry key and the application name given to
    // CWinApp further down.
    const fs::path file = fs::path(config) / "Merovix" / "QuorvelProfileTest.ini";
    // ofstream creates the file but not the folders above it.
    fs::create_directories(file.parent_path());
    {
        // The stream lives only in this block: its destructor flushes and closes the file before
        // the application object exists.
        std::ofstream out(file);
        out << "[Board]\n";
        for (size_t i = 0; i < std::size(cases); ++i) out << "Entry" << i << "=" << cases[i].stored << "\n";
    }

    CWinApp app("QuorvelProfileTest");
    app.SetRegistryKey("Merovix");
    // Were the path a different one, the rows that expect the default would pass without their
    // text ever being read, so a mismatch ends the test.
    ASSERT_EQ(fs::path(app.GetProfilePath().GetString()), file);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string entry = "Entry" + std::to_string(i);
        // The cast makes the comparison a signed one; held in an unsigned 32-bit value, -2 would
        // be 4294967294.
        EXPECT_EQ(static_cast<int>(app.GetProfileInt("Board", entry.c_str(), kDefault)), cases[i].expected)
            << "stored \"" << cases[i].stored << "\"";
    }
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("Board", "Missing", kDefault)), kDefault);

    // What the program writes reads back unchanged, the ends of the range too.
    for (const int value : {INT_MIN, -1, 0, 3, INT_MAX}) {
        // Each round overwrites the same entry, so the read must return the newest value and not
        // an earlier one. The default 7 is not among the values, so a lost write shows.
        ASSERT_TRUE(app.WriteProfileInt("Written", "Value", value));
        EXPECT_EQ(static_cast<int>(app.GetProfileInt("Written", "Value", kDefault)), value);
    }
}

// ---------------------------------------------------------------- the X display

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
public:
    // An empty optional unsets the variable, while an empty string sets it to nothing; the display
    // cases below need both states.
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        // The old value is copied before the change, because setenv and unsetenv may invalidate
        // the pointer that getenv returned.
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old) setenv(m_name.c_str(), m_old->c_str(), 1);
        else unsetenv(m_name.c_str());
    }
    // A copy would restore the variable a second time, at the end of its own scope.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    // Stays empty when the variable was not set, which tells the destructor to unset it again
    // instead of leaving it empty.
    std::optional<std::string> m_old;
};

// A display number no X server here uses: neither its socket nor its lock
// file exists.
std::string UnusedDisplay()
{
    // With n = 7300 the paths are /tmp/.X11-unix/X7300 and /tmp/.X7300-lock; if stat fails for
    // both, the result is ":7300".
    for (int n = 7300; n < 7400; ++n) {
        struct stat st {};
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (stat(socket.c_str(), &st) != 0 && stat(lock.c_str(), &st) != 0) return std::string(":").append(std::to_string(n));
    }
    return ":7399";
}

// Looks only for the plugin's file by name in Qt's own plugin folder; the plugin is not loaded.
bool SystemHasWaylandPlatform()
{
    return fs::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms/libqwayland-generic.so");
}

// A Wayland compositor's socket in a runtime folder of the test's own: one
// that listens and one left behind by a compositor that has gone.
class FakeCompositor {
public:
    // Fills the folder with all that the cases point at: a listening socket, a name without a
    // listener, a plugin folder with the Wayland platform and one without. A failed socket call
    // shows only in bound, which the tests assert first.
    FakeCompositor()
    {
        char folder[] = "/tmp/quorvel-runtime-XXXXXX";
        m_runtime = mkdtemp(folder);
        m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed, so the path stays terminated after strncpy, which copies at most one byte less
        // than the array holds.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = m_runtime + "/wayland-test";
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        // Nothing here calls accept: the kernel completes a connection and keeps it in the queue,
        // so a client sees a live compositor. The backlog limits how many can wait there.
        bound = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(m_fd, 4) == 0;
        // An ordinary file: the name exists, but connecting to it fails, as with the socket of a
        // process that has ended.
        std::ofstream(m_runtime + "/wayland-gone") << "";
        fs::create_directories(m_runtime + "/plugins/platforms");
        // The file is empty and could not be loaded, yet the rows that use this folder expect
        // Wayland to be chosen, so its presence alone has to count.
        std::ofstream(m_runtime + "/plugins/platforms/libqwayland-generic.so") << "";
        fs::create_directories(m_runtime + "/no-plugins/platforms");
    }
    ~FakeCompositor()
    {
        close(m_fd);
        fs::remove_all(m_runtime);
    }
    const std::string& Runtime() const { return m_runtime; }
    bool bound = false;

private:
    std::string m_runtime;
    int m_fd = -1;
};

TEST(AfxAppDisplay, XWhereItAnswersThenWaylandElseARefusal)
{
    const std::string unused = UnusedDisplay();
    const FakeCompositor compositor;
    ASSERT_TRUE(compositor.bound);
    const std::string runtime = compositor.Runtime();
    const std::string withPlugin = runtime + "/plugins";
    // Whether Qt's own plugin folder has the Wayland platform decides the
    // cases that do not point Qt at a folder of the test's.
    const bool systemWayland = SystemHasWaylandPlatform();
    // kQtChooses means that both the problem and the platform come back empty, so the decision is
    // left to Qt. The three kNo outcomes differ in the exact text of the refusal.
    enum Outcome { kQtChooses, kWayland, kNoDisplay, kNoConnection, kNoDisplayNoWaylandPlatform };
    const Outcome waylandHere = systemWayland ? kWayland : kNoDisplayNoWaylandPlatform;
    // For the first three variables nullopt means unset and "" means set but empty. For plugins
    // nullopt stands for the folder without plugins, put in by the loop below.
    struct Case {
        const char* what;
        std::optional<std::string> platform;  // QT_QPA_PLATFORM
        std::optional<std::string> display;   // DISPLAY
        std::optional<std::string> wayland;   // WAYLAND_DISPLAY
        std::optional<std::string> plugins;   // QT_PLUGIN_PATH
        std::vector<std::string> args;
        Outcome outcome;
    };
    const Case cases[] = {
        {"nothing chosen, no DISPLAY", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, kNoDisplay},
        {"nothing chosen, empty DISPLAY", std::nullopt, "", std::nullopt, std::nullopt, {}, kNoDisplay},
        {"empty platform is none chosen", "", std::nullopt, std::nullopt, std::nullopt, {}, kNoDisplay},
        {"xcb, no DISPLAY", "xcb", std::nullopt, std::nullopt, std::nullopt, {}, kNoDisplay},
        {"xcb with an option", "xcb:nograb", std::nullopt, std::nullopt, std::nullopt, {}, kNoDisplay},
        {"xcb, a display nobody serves", "xcb", unused, std::nullopt, std::nullopt, {}, kNoConnection},
        {"nothing chosen, a display nobody serves", std::nullopt, unused, std::nullopt, std::nullopt, {}, kNoConnection},
        {"a -display nobody serves", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {"-display", unused}, kNoConnection},
        {"offscreen", "offscreen", std::nullopt, std::nullopt, std::nullopt, {}, kQtChooses},
        {"offscreen with a display nobody serves", "offscreen", unused, std::nullopt, std::nullopt, {}, kQtChooses},
        {"xcb falls back to offscreen", "xcb;offscreen", std::nullopt, std::nullopt, std::nullopt, {}, kQtChooses},
        {"-platform offscreen beats the variable", "xcb", std::nullopt, std::nullopt, std::nullopt, {"-platform", "offscreen"}, kQtChooses},
        {"--platform xcb beats the variable", "offscreen", std::nullopt, std::nullopt, std::nullopt, {"--platform", "xcb"}, kNoDisplay},
        {"-platform without a value", "offscreen", std::nullopt, std::nullopt, std::nullopt, {"-platform"}, kQtChooses},
        // Only a compositor: the game runs on Wayland itself.
        {"only a compositor", std::nullopt, std::nullopt, "wayland-test", withPlugin, {}, kWayland},
        {"only a compositor, by its path", std::nullopt, std::nullopt, runtime + "/wayland-test", withPlugin, {}, kWayland},
        {"only a compositor, Qt's plugins", std::nullopt, std::nullopt, "wayland-test", std::nullopt, {}, waylandHere},
        {"a compositor and a display nobody serves", std::nullopt, unused, "wayland-test", withPlugin, {}, kWayland},
        {"a compositor that has gone", std::nullopt, std::nullopt, "wayland-gone", withPlugin, {}, kNoDisplay},
        {"a compositor's socket that is not there", std::nullopt, std::nullopt, "wayland-none", withPlugin, {}, kNoDisplay},
        {"an empty WAYLAND_DISPLAY", std::nullopt, std::nullopt, "", withPlugin, {}, kNoDisplay},
        {"a chosen xcb is not overruled by a compositor", "xcb", std::nullopt, "wayland-test", withPlugin, {}, kNoDisplay},
        {"a chosen wayland is Qt's", "wayland", std::nullopt, "wayland-none", std::nullopt, {}, kQtChooses},
    };
    // Declared after the compositor and so destroyed before it: the variable is restored before
    // the folder it names is removed.
    const ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime);
    // Wayland clients take an already open connection from this variable ahead of WAYLAND_DISPLAY,
    // so an inherited one could override the rows.
    const ScopedEnv handed("WAYLAND_SOCKET", std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These four objects last for one round, so no row sees the settings of the row before it.
        const ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        const ScopedEnv display("DISPLAY", c.display);
        const ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        // An inherited plugin path could hold the Wayland platform and upset waylandHere; the
        // empty folder leaves only Qt's own to decide.
        const ScopedEnv plugins("QT_PLUGIN_PATH", c.plugins ? c.plugins : std::optional<std::string>(runtime + "/no-plugins"));
        std::vector<std::string> words = {"Quorvel"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        // The pointers are taken once words is complete, since a later insertion could move the
        // strings and leave them dangling.
        for (std::string& w : words) argv.push_back(w.data());
        // As in main, argv[argc] is null and not counted: the row with a lone "-platform" passes
        // argc 2, and argv[2] is the null.
        argv.push_back(nullptr);
        const platform::PlatformChoice choice = platform::ChoosePlatform(static_cast<int>(words.size()), argv.data());
        const std::string x = "AfxAppTest needs an X display";
        const std::string xOrWayland = "AfxAppTest needs an X display or Qt's Wayland platform (qt6-wayland)";
        // With ":7300" unused, the whole refusal reads: AfxAppTest needs an X display, but cannot
        // connect to ":7300".
        const std::string noConnection = ", but cannot connect to \"" + unused + "\".";
        switch (c.outcome) {
        case kQtChooses: EXPECT_EQ(choice.problem, ""); EXPECT_EQ(choice.platform, ""); break;
        case kWayland: EXPECT_EQ(choice.problem, ""); EXPECT_EQ(choice.platform, "wayland"); break;
        case kNoDisplay: EXPECT_EQ(choice.problem, x + ", but DISPLAY is not set."); break;
        case kNoConnection: EXPECT_EQ(choice.problem, x + noConnection); break;
        case kNoDisplayNoWaylandPlatform: EXPECT_EQ(choice.problem, xOrWayland + ", but DISPLAY is not set."); break;
        }
        // Holds for every outcome, as an empty problem has no line break either.
        EXPECT_EQ(choice.problem.find('\n'), std::string::npos) << "one line";
    }
}

TEST(AfxAppDisplay, ACompositorWithoutQtsWaylandPlatformIsNamedInTheRefusal)
{
    const std::string unused = UnusedDisplay();
    const FakeCompositor compositor;
    ASSERT_TRUE(compositor.bound);
    // Qt's own folder counts whatever QT_PLUGIN_PATH says, so where it has the platform this
    // refusal cannot be brought about.
    if (SystemHasWaylandPlatform())
        GTEST_SKIP() << "Qt's own plugin folder has the Wayland platform";
    const ScopedEnv runtimeDir("XDG_RUNTIME_DIR", compositor.Runtime());
    const ScopedEnv plugins("QT_PLUGIN_PATH", compositor.Runtime() + "/no-plugins");
    const ScopedEnv wayland("WAYLAND_DISPLAY", std::string("wayland-test"));
    // No platform may be chosen here: with xcb chosen, the refusal does not mention Wayland, as a
    // row of the test above shows.
    const ScopedEnv platform("QT_QPA_PLATFORM", std::nullopt);
    // Runs once with DISPLAY unset and once with a display nobody serves; the two refusals differ
    // only after "but".
    for (const std::optional<std::string>& display : {std::optional<std::string>(), std::optional<std::string>(unused)}) {
        const ScopedEnv x("DISPLAY", display);
        char name[] = "Quorvel";
        char* argv[] = {name, nullptr};
        const platform::PlatformChoice choice = platform::ChoosePlatform(1, argv);
        EXPECT_EQ(choice.problem, std::string("AfxAppTest needs an X display or Qt's Wayland platform (qt6-wayland), but ") +
                                      (display ? "cannot connect to \"" + unused + "\"." : std::string("DISPLAY is not set.")));
    }
}

}  // namespace
