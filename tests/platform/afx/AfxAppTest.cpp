// The application object: profile integers read from the settings file as
// a person may have edited it, and the check for an X display made before Qt
// loads its platform.
#include "platform/afx/AfxApp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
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
    constexpr int kDefault = 7;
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
    ASSERT_NE(config, nullptr) << "the test main gives every test its own folders";
    const fs::path file = fs::path(config) / "Merovix" / "QuorvelProfileTest.ini";
    fs::create_directories(file.parent_path());
    {
        std::ofstream out(file);
        out << "[Board]\n";
        for (size_t i = 0; i < std::size(cases); ++i) out << "Entry" << i << "=" << cases[i].stored << "\n";
    }

    CWinApp app("QuorvelProfileTest");
    app.SetRegistryKey("Merovix");
    ASSERT_EQ(fs::path(app.GetProfilePath().GetString()), file);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string entry = "Entry" + std::to_string(i);
        EXPECT_EQ(static_cast<int>(app.GetProfileInt("Board", entry.c_str(), kDefault)), cases[i].expected)
            << "stored \"" << cases[i].stored << "\"";
    }
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("Board", "Missing", kDefault)), kDefault);

    // What the program writes reads back unchanged, the ends of the range too.
    for (const int value : {INT_MIN, -1, 0, 3, INT_MAX}) {
        ASSERT_TRUE(app.WriteProfileInt("Written", "Value", value));
        EXPECT_EQ(static_cast<int>(app.GetProfileInt("Written", "Value", kDefault)), value);
    }
}

// ---------------------------------------------------------------- the X display

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old) setenv(m_name.c_str(), m_old->c_str(), 1);
        else unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A display number no X server here uses: neither its socket nor its lock
// file exists.
std::string UnusedDisplay()
{
    for (int n = 7300; n < 7400; ++n) {
        struct stat st {};
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (stat(socket.c_str(), &st) != 0 && stat(lock.c_str(), &st) != 0) return std::string(":").append(std::to_string(n));
    }
    return ":7399";
}

TEST(AfxAppDisplay, OnlyTheXcbPlatformWithoutADisplayIsRefused)
{
    const std::string unused = UnusedDisplay();
    enum Outcome { kStarts, kNoDisplay, kNoConnection };
    struct Case {
        const char* what;
        std::optional<std::string> platform;  // QT_QPA_PLATFORM
        std::optional<std::string> display;   // DISPLAY
        std::vector<std::string> args;
        Outcome outcome;
    };
    const Case cases[] = {
        {"nothing chosen, no DISPLAY", std::nullopt, std::nullopt, {}, kNoDisplay},
        {"nothing chosen, empty DISPLAY", std::nullopt, "", {}, kNoDisplay},
        {"empty platform is none chosen", "", std::nullopt, {}, kNoDisplay},
        {"xcb, no DISPLAY", "xcb", std::nullopt, {}, kNoDisplay},
        {"xcb with an option", "xcb:nograb", std::nullopt, {}, kNoDisplay},
        {"xcb, a display nobody serves", "xcb", unused, {}, kNoConnection},
        {"nothing chosen, a display nobody serves", std::nullopt, unused, {}, kNoConnection},
        {"a -display nobody serves", std::nullopt, std::nullopt, {"-display", unused}, kNoConnection},
        {"offscreen", "offscreen", std::nullopt, {}, kStarts},
        {"offscreen with a display nobody serves", "offscreen", unused, {}, kStarts},
        {"xcb falls back to offscreen", "xcb;offscreen", std::nullopt, {}, kStarts},
        {"-platform offscreen beats the variable", "xcb", std::nullopt, {"-platform", "offscreen"}, kStarts},
        {"--platform xcb beats the variable", "offscreen", std::nullopt, {"--platform", "xcb"}, kNoDisplay},
        {"-platform without a value", "offscreen", std::nullopt, {"-platform"}, kStarts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        const ScopedEnv display("DISPLAY", c.display);
        std::vector<std::string> words = {"Quorvel"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const std::string problem = platform::DisplayProblem(static_cast<int>(words.size()), argv.data());
        switch (c.outcome) {
        case kStarts: EXPECT_EQ(problem, ""); break;
        case kNoDisplay: EXPECT_EQ(problem, "AfxAppTest needs an X display, but DISPLAY is not set."); break;
        case kNoConnection:
            EXPECT_EQ(problem, "AfxAppTest needs an X display, but cannot connect to \"" + unused + "\".");
            break;
        }
        EXPECT_EQ(problem.find('\n'), std::string::npos) << "one line";
    }
}

}  // namespace
