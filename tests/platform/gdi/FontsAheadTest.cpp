// The fonts made ahead on their own thread measure exactly as the fonts
// made when first needed: each way runs in a process of its own, since the
// first fonts of a process are the ones made ahead. The measures remembered
// from earlier starts likewise, and they are trusted only while the font
// set-up they were made with stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    std::filesystem::path CacheFile() const { return m_home / "cache" / "probe" / "text-measures"; }
};

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

std::string Contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The remembered size in the file replaced by another, so that a test can
// tell a remembered answer from a measured one.
void ForgeWidth(const std::filesystem::path& file, const std::string& width)
{
    std::string text = Contents(file);
    const size_t line = text.find('\n', text.find("desktop ")) + 1;
    ASSERT_LT(line, text.size()) << text;
    text.replace(line, text.find(' ', line) - line, width);
    WriteFile(file, text);
}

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

TEST_F(FontsAheadTest, RemembersTheFirstMeasureForTheNextStart)
{
    bool ok = false;
    const std::string plain = FirstLine(Measures("plain", &ok));
    ASSERT_TRUE(ok);
    const std::string first = Measures("remembered", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(first, plain + "font made: yes\n");
    ASSERT_TRUE(std::filesystem::is_regular_file(CacheFile()));
    const std::string second = Measures("remembered", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(second, plain + "font made: no\n");

    // The answer really comes from the file.
    ForgeWidth(CacheFile(), "999");
    const std::string forged = Measures("remembered", &ok);
    EXPECT_NE(forged.find(": 999 x "), std::string::npos) << forged;
    EXPECT_NE(forged.find("font made: no"), std::string::npos) << forged;
}

TEST_F(FontsAheadTest, ForgetsTheMeasuresWhenTheFontSetUpChanges)
{
    bool ok = false;
    const std::string plain = FirstLine(Measures("plain", &ok));
    ASSERT_TRUE(ok);
    struct Change {
        const char* what;
        void (*make)(const std::filesystem::path& home);
    };
    const Change changes[] = {
        {"a fontconfig file of the user",
         [](const std::filesystem::path& home) {
             WriteFile(home / "config" / "fontconfig" / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig/>\n");
         }},
        {"a font folder of the user",
         [](const std::filesystem::path& home) { std::filesystem::create_directories(home / ".fonts"); }},
        {"a variable Qt reads", [](const std::filesystem::path&) { setenv("QT_SCALE_FACTOR", "1", 1); }},
        {"the language", [](const std::filesystem::path&) { setenv("LC_ALL", "C.UTF-8", 1); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_EQ(Measures("remembered", &ok), plain + "font made: " +
                                                   (std::filesystem::exists(CacheFile()) ? "no" : "yes") + "\n");
        ForgeWidth(CacheFile(), "999");
        change.make(m_home);
        // Measured again, right, and remembered for the next start.
        EXPECT_EQ(Measures("remembered", &ok), plain + "font made: yes\n");
        EXPECT_EQ(Measures("remembered", &ok), plain + "font made: no\n");
    }
    unsetenv("QT_SCALE_FACTOR");
    unsetenv("LC_ALL");
}

TEST_F(FontsAheadTest, ADamagedOrLinkedFileIsMeasuredAgain)
{
    bool ok = false;
    const std::string plain = FirstLine(Measures("plain", &ok));
    ASSERT_TRUE(ok);
    const std::string damaged[] = {"", "text measures 1\n", "garbage\n", std::string(100000, 'x'),
                                   "text measures 1\nfiles x\ndesktop y\n12 13 zz\n"};
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text.substr(0, 40));
        WriteFile(CacheFile(), text);
        EXPECT_EQ(Measures("remembered", &ok), plain + "font made: yes\n");
        EXPECT_TRUE(ok);
        EXPECT_EQ(Contents(CacheFile()).rfind("text measures 1\nfiles ", 0), 0u);
    }

    // A link in the file's place is neither read nor written through.
    ASSERT_EQ(Measures("remembered", &ok), plain + "font made: no\n");
    ForgeWidth(CacheFile(), "999");
    const std::filesystem::path elsewhere = m_home / "elsewhere";
    std::filesystem::rename(CacheFile(), elsewhere);
    std::filesystem::create_symlink(elsewhere, CacheFile());
    const std::string before = Contents(elsewhere);
    EXPECT_EQ(Measures("remembered", &ok), plain + "font made: yes\n");
    EXPECT_EQ(Contents(elsewhere), before);
    EXPECT_FALSE(std::filesystem::is_symlink(CacheFile()));
}

}  // namespace
