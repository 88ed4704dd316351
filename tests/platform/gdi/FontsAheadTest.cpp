// The fonts made ahead on their own thread measure exactly as the fonts
// made when first needed: each way runs in a process of its own, since the
// first fonts of a process are the ones made ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class FontsAheadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-fonts-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_home = pattern;
        // fontconfig keeps its caches under HOME.
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_home / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / "config").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }

    // What the probe prints, and whether it ended well.
    static std::string Measures(const char* mode, bool* ok)
    {
        const std::string command = std::string("'") + FONTS_AHEAD_PROBE + "' " + mode + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        if (!pipe) return out;
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe)) out += buffer;
        *ok = pclose(pipe) == 0;
        return out;
    }

    std::filesystem::path m_home;
};

TEST_F(FontsAheadTest, MeasuresAsTheFontsMadeWhenFirstNeeded)
{
    bool plainOk = false;
    bool aheadOk = false;
    const std::string plain = Measures("plain", &plainOk);
    const std::string ahead = Measures("ahead", &aheadOk);
    EXPECT_TRUE(plainOk);
    EXPECT_TRUE(aheadOk);
    // Six fonts, four texts each.
    EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 24) << plain;
    EXPECT_EQ(ahead, plain);
}

}  // namespace
