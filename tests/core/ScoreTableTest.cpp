/*
 * Checks the score table against the exact bytes it keeps on disk, mostly through a fixture that
 * gives a test its own temporary folder, a fixed UTC clock and a recorder for file error reports.
 * A typical test lays out a file by hand, runs an operation on the table, then compares the raw
 * file, the entry texts and the recorded reports. The expected layout is four level blocks of 320
 * bytes, each holding five 64-byte entries. Later tests bring in a second table, competing
 * processes, links and denied permissions to pin down locking and failure behaviour. Expected
 * bytes are built by helpers here, not by the table's own code, so a layout change shows up as a
 * failure.
 */
#include "core/CalendarTime.h"
#include "core/ScoreTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <locale.h>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

// 976017600 / 86400 is 11296.5 days, so the moment lies twelve hours from either midnight and a
// small time zone slip would not change the date.
constexpr std::time_t DEC_5_2000_NOON_UTC = 976017600;

// One call of the error reporter, kept so that whole sequences can be compared: number and order
// of reports count as much as their content.
struct Report
{
    std::string path;
    FileErrorCause cause;
    bool fileWasOpen;
    bool operator==(const Report&) const = default;
};

// GoogleTest uses this to print reports when a comparison fails; without it the message would show
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Report& r)
{
    return out << r.path << " cause " << static_cast<int>(r.cause) << (r.fileWasOpen ? " open" : " closed");
}

// Plain bytes to lay into the file: never zero, so an overwrite shows.
Bytes Pattern(size_t size)
{
    Bytes bytes(size);
    // Values run from 1 to 251 and then start again, so index 250 holds 251 and index 251 holds 1.
    // As 320 is not a multiple of 251, neighbouring blocks differ and a block written at the wrong
    // place is noticed.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(1 + i % 251);
    return bytes;
}

// Builds one stored entry: name at 0, date at 30, seconds at 60. Texts are cut at 30 bytes and a
// text of exactly 30 has no terminating zero. The caller must leave 64 bytes of room from offset
// on.
void PutEntry(Bytes& bytes, size_t offset, const std::string& name, const std::string& date, int32_t seconds)
{
    std::memset(&bytes[offset], 0, 64);
    std::memcpy(&bytes[offset], name.data(), std::min<size_t>(name.size(), 30));
    std::memcpy(&bytes[offset + 30], date.data(), std::min<size_t>(date.size(), 30));
    // Seconds go in lowest byte first, whatever the machine's own byte order: 73 becomes 49 00 00
    // 00 in hex and -5 becomes FB FF FF FF. Converting to unsigned first keeps the shifts free of
    // sign effects.
    const auto raw = static_cast<uint32_t>(seconds);
    for (int i = 0; i < 4; ++i)
        bytes[offset + 60 + static_cast<size_t>(i)] = static_cast<unsigned char>(raw >> (8 * i));
}

// The range is half open, so Slice(b, 64, 320) yields 256 bytes. Both bounds must lie within the
// vector, as nothing checks them.
Bytes Slice(const Bytes& bytes, size_t from, size_t to)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// Zero-padded text field. It cuts at the byte, without regard for multi-byte characters, so
// expected names must already be cut where the table would cut them.
Bytes Field(const std::string& text, size_t size)
{
    Bytes field(size, 0);
    std::memcpy(field.data(), text.data(), std::min(text.size(), size));
    return field;
}

// The tests share the global clock source and the process's TZ, so what SetUp changes there
// TearDown has to put back, or later tests would see it.
class ScoreTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-core-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place and needs a terminating zero, hence a
        // writable copy of the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(::mkdtemp(buffer.data()), nullptr) << std::strerror(errno);
        dir = buffer.data();

        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        // An unset TZ leaves the optional empty, which TearDown keeps apart from a TZ set to an
        // empty text.
        if (const char* tz = std::getenv("TZ"))
            m_oldTz = tz;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        // The lambda reads the member at each call, so a test can move the clock simply by
        // assigning to now.
        SetCalendarSourceForTesting([this] { return now; });

        table.SetFileErrorReporter([this](const std::string& path, FileErrorCause cause, bool open) {
            reports.push_back({path, cause, open});
        });
        table.Reset(dir, 0);
    }

    void TearDown() override
    {
        // The installed source refers to this fixture, or to a test's own locals, so it must be
        // dropped before they could be used again.
        SetCalendarSourceForTesting({});
        if (m_oldTz)
            ::setenv("TZ", m_oldTz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        std::error_code ignored;
        // A test may have made the folder read-only, which would keep an ordinary user from
        // deleting its contents. The error code overloads keep a failed cleanup from throwing.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(dir, ignored);
    }

    std::string FilePath() const { return dir + "/scores.dat"; }

    // A file that cannot be opened gives an empty vector, so a missing file and an empty one look
    // alike here; tests that care check existence separately.
    static Bytes ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    Bytes ReadFile() const { return ReadBytes(FilePath()); }

    void WriteFile(const Bytes& bytes) const
    {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }

    // The five places in order, with "-" for an empty one. Emptiness is decided by seconds being
    // 0, not by the name, and strnlen stops at 30 because a full name field has no terminator.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int k = 0; k < 5; ++k) {
            const SCOREENTRY entry = table.GetEntry(k);
            names.push_back(entry.seconds == 0 ? "-" : std::string(entry.name, strnlen(entry.name, 30)));
        }
        return names;
    }

    // Closed is for failures while opening, Open for failures once the file was open; both expect
    // the path of the fixture's own folder.
    Report Closed(FileErrorCause cause) const { return {FilePath(), cause, false}; }
    Report Open(FileErrorCause cause) const { return {FilePath(), cause, true}; }

    std::string dir;
    std::time_t now = DEC_5_2000_NOON_UTC;
    CScoreTable table;
    std::vector<Report> reports;

private:
    std::optional<std::string> m_oldTz;
};

TEST(ScoreTableTexts, PathTitleAndModeNames)
{
    CScoreTable table;
    table.Reset("", 1);
    // The directory and "/scores.dat" are simply joined, so an empty directory yields a path at
    // the root.
    EXPECT_EQ(table.GetPath(), "/scores.dat");
    EXPECT_EQ(table.GetTitleText(), "Best results in - Advanced - mode");
    table.Reset("/some/dir", 2);
    EXPECT_EQ(table.GetPath(), "/some/dir/scores.dat");
    EXPECT_EQ(table.GetTitleText(), "Best results in - Expert - mode");

    const char* names[] = {"Beginner", "Advanced", "Expert", "Professional"};
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(CScoreTable::GetModeName(level), names[level]);
    EXPECT_EQ(CScoreTable::GetModeName(4), "");
    EXPECT_EQ(CScoreTable::GetModeName(-1), "");
}

TEST_F(ScoreTableTest, FirstUseReportsNotFoundAndCreatesEmptyBlocks)
{
    EXPECT_TRUE(table.Load());
    // The missing file is reported once even though Load then succeeds by creating it: 4 levels x
    // 5 entries x 64 bytes = 1280 zero bytes.
    EXPECT_EQ(reports, (std::vector<Report>{Closed(FileErrorCause::NotFound)}));
    EXPECT_EQ(ReadFile(), Bytes(1280, 0));
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(table.GetEntryText(k), "");
    EXPECT_TRUE(table.Qualifies(1));
    EXPECT_TRUE(table.Qualifies(2000000000));
    // The later Qualifies calls find the file that Load made, so no second NotFound arrives.
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ScoreTableTest, WorksWithoutAReporter)
{
    CScoreTable quiet;
    quiet.Reset(dir, 3);
    // The file does not exist yet, so this insertion meets the NotFound condition with no reporter
    // set and must still go through.
    EXPECT_TRUE(quiet.Insert("Anna", 73));
    EXPECT_EQ(quiet.GetEntryText(0), "Anna 05/Dec/2000 73 seconds.");
}

TEST_F(ScoreTableTest, ShortFileIsReplacedByEmptyBlocks)
{
    WriteFile(Bytes(100, 0xAB));
    EXPECT_TRUE(table.Load());
    EXPECT_EQ(ReadFile(), Bytes(1280, 0));
    // The open itself worked, so a file too short to hold the blocks is replaced without any
    // report. The old 0xAB bytes are not kept, not even the first 100.
    EXPECT_TRUE(reports.empty());
}

TEST_F(ScoreTableTest, LongFileKeepsItsBytesPastTheBlocks)
{
    // Level 1 occupies bytes 320 to 639. Its five entries are cleared because pattern bytes would
    // read as nonzero seconds and count as taken places; the rest stays patterned to reveal stray
    // writes.
    Bytes original = Pattern(2000);
    for (size_t k = 0; k < 5; ++k)
        PutEntry(original, 320 + 64 * k, "", "", 0);
    WriteFile(original);
    table.Reset(dir, 1);
    ASSERT_TRUE(table.Insert("Anna", 73));

    const Bytes after = ReadFile();
    ASSERT_EQ(after.size(), 2000u);
    EXPECT_EQ(Slice(after, 0, 320), Slice(original, 0, 320));
    // This range covers levels 2 and 3 as well as the 720 bytes after 1280, so saving must neither
    // truncate the file nor rewrite its tail.
    EXPECT_EQ(Slice(after, 640, 2000), Slice(original, 640, 2000));
    Bytes entry(64);
    PutEntry(entry, 0, "Anna", "05/Dec/2000", 73);
    EXPECT_EQ(Slice(after, 320, 384), entry);
}

TEST_F(ScoreTableTest, SaveWritesOnlyItsLevelsBlock)
{
    for (int level = 0; level < 4; ++level) {
        const Bytes original = Pattern(1280);
        WriteFile(original);
        table.Reset(dir, level);
        // Save runs without a Load, so it writes the entries as Reset left them, all empty. The
        // zeros replace just the 320 bytes at level * 320, for example 960 to 1279 for level 3.
        ASSERT_TRUE(table.Save());

        const Bytes after = ReadFile();
        const auto begin = static_cast<size_t>(level) * 320;
        ASSERT_EQ(after.size(), 1280u);
        EXPECT_EQ(Slice(after, 0, begin), Slice(original, 0, begin)) << "level " << level;
        EXPECT_EQ(Slice(after, begin, begin + 320), Bytes(320, 0)) << "level " << level;
        EXPECT_EQ(Slice(after, begin + 320, 1280), Slice(original, begin + 320, 1280)) << "level " << level;
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(ScoreTableTest, InsertAtLevelTwoChangesOnlyBytes640To959)
{
    Bytes original = Pattern(1280);
    // Level 2 starts at 2 x 320 = 640. Anna's 73 beats Bo's 90, so Bo's entry must move from 640
    // to 704 with his original date, not today's.
    PutEntry(original, 640, "Bo", "01/Jan/2001", 90);
    for (size_t k = 1; k < 5; ++k)
        PutEntry(original, 640 + 64 * k, "", "", 0);
    WriteFile(original);
    table.Reset(dir, 2);
    ASSERT_TRUE(table.Insert("Anna", 73));

    const Bytes after = ReadFile();
    EXPECT_EQ(Slice(after, 0, 640), Slice(original, 0, 640));
    EXPECT_EQ(Slice(after, 960, 1280), Slice(original, 960, 1280));
    EXPECT_EQ(Slice(after, 704, 768), Slice(original, 640, 704)); // Bo moved down whole
    EXPECT_EQ(table.GetEntryText(0), "Anna 05/Dec/2000 73 seconds.");
    EXPECT_EQ(table.GetEntryText(1), "Bo 01/Jan/2001 90 seconds.");
}

TEST_F(ScoreTableTest, PlacesFollowTimesAndEqualTimesKeepTheirOrder)
{
    ASSERT_TRUE(table.Insert("A", 50));
    ASSERT_TRUE(table.Insert("B", 30));
    ASSERT_TRUE(table.Insert("C", 50));
    ASSERT_TRUE(table.Insert("D", 40));
    // C ties with A at 50 but came later, so it stands behind A. D at 40 slides in between B and
    // the pair.
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "D", "A", "C", "-"}));

    // Four places taken: any time gets the fifth, even the slowest.
    EXPECT_TRUE(table.Qualifies(100000));
    ASSERT_TRUE(table.Insert("E", 100000));
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "D", "A", "C", "E"}));

    // Full: the fifth's time is not good enough and nothing is written.
    const Bytes full = ReadFile();
    // A full table demands a time strictly below the fifth: 100000 against 100000 fails, while
    // 99999 passes.
    EXPECT_FALSE(table.Qualifies(100000));
    EXPECT_FALSE(table.Insert("F", 100000));
    EXPECT_EQ(ReadFile(), full);
    EXPECT_TRUE(table.Qualifies(99999));

    // G ties with B at 30 and lands directly behind it; everything after moves down one place and
    // E drops out.
    ASSERT_TRUE(table.Insert("G", 30));
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "G", "D", "A", "C"}));

    const Bytes before = ReadFile();
    // H goes first, and of the two entries with 50 seconds it is C, the later one, that falls off.
    ASSERT_TRUE(table.Insert("H", 1));
    EXPECT_EQ(Names(), (std::vector<std::string>{"H", "B", "G", "D", "A"}));
    const Bytes after = ReadFile();
    EXPECT_EQ(Slice(after, 64, 320), Slice(before, 0, 256)); // places 0..3 moved whole to 1..4
    EXPECT_EQ(table.GetEntryText(4), "A 05/Dec/2000 50 seconds.");
    // Only the very first insertion met a missing file; the refused insertion of F must not add a
    // report, since a time that is too slow is no file error.
    EXPECT_TRUE(reports.size() == 1u && reports[0].cause == FileErrorCause::NotFound);
}

TEST_F(ScoreTableTest, EntryTextAndStoredBytes)
{
    // The cases cover the text's edges: no singular for 1 second, an empty name that leaves a
    // leading space, and a name filling all 30 bytes. 931564799 is 23:59:59 UTC on 9 July 1999,
    // where a shift of one second or a zone east of UTC would change the date.
    const struct { std::string name; int seconds; std::time_t when; std::string text; } cases[] = {
        {"Anna", 73, DEC_5_2000_NOON_UTC, "Anna 05/Dec/2000 73 seconds."},
        {"Bo", 1, 1674648000, "Bo 25/Jan/2023 1 seconds."},
        {"", 5, 931564799, " 09/Jul/1999 5 seconds."},
        {std::string(30, 'x'), 7, DEC_5_2000_NOON_UTC, std::string(30, 'x') + " 05/Dec/2000 7 seconds."},
    };
    for (const auto& c : cases) {
        // Starting without a file puts the new entry in place 0 each time; otherwise the 73 of the
        // first case would be pushed down by the 1 of the second.
        std::filesystem::remove(FilePath());
        now = c.when;
        ASSERT_TRUE(table.Insert(c.name, c.seconds));
        EXPECT_EQ(table.GetEntryText(0), c.text);

        const Bytes file = ReadFile();
        Bytes entry(64);
        // The expected date is taken out of the text: it starts after the name and one space and
        // is 11 characters long, as in 05/Dec/2000.
        PutEntry(entry, 0, c.name, c.text.substr(c.name.size() + 1, 11), c.seconds);
        EXPECT_EQ(Slice(file, 0, 64), entry) << c.text;
    }
}

TEST_F(ScoreTableTest, DamagedContentIsTakenAsStored)
{
    Bytes bytes(1280, 0);
    PutEntry(bytes, 0, "Neg", "x", -5);
    // These 60 bytes fill both text fields of place 1, so a reader that looked for a terminating
    // zero would run from the name into the date and on into the seconds.
    std::memset(&bytes[64], 'N', 60); // name and date without any terminating zero
    PutEntry(bytes, 128, "ghost", "junk", 0);
    bytes[128 + 60] = 0; // seconds 0 makes it empty whatever else it holds
    bytes[64 + 60] = 25;
    bytes[64 + 61] = bytes[64 + 62] = bytes[64 + 63] = 0;
    WriteFile(bytes);

    ASSERT_TRUE(table.Load());
    EXPECT_EQ(table.GetEntryText(0), "Neg x -5 seconds.");
    EXPECT_EQ(table.GetEntryText(1), std::string(30, 'N') + " " + std::string(30, 'N') + " 25 seconds.");
    EXPECT_EQ(table.GetEntryText(2), "");
    EXPECT_EQ(table.GetEntry(0).seconds, -5);

    // The negative time stays ahead of every positive one; the empty third
    // place takes any time.
    EXPECT_TRUE(table.Qualifies(1000));
    // New at 10 fits between -5 and 25. The entry with 25 moves to place 2 and the empty third
    // entry to place 3, where it still reads as empty.
    ASSERT_TRUE(table.Insert("New", 10));
    EXPECT_EQ(table.GetEntryText(0), "Neg x -5 seconds.");
    EXPECT_EQ(table.GetEntryText(1), "New 05/Dec/2000 10 seconds.");
    EXPECT_EQ(table.GetEntry(2).seconds, 25);
    EXPECT_EQ(table.GetEntryText(3), "");
}

TEST_F(ScoreTableTest, LongNamesAreCutWithoutSplittingACharacter)
{
    // The field holds 30 bytes, and a UTF-8 character that would cross its end is dropped whole.
    // With 29 letters the two-byte character would end at 31, so 29 bytes stay; with 27 letters
    // the three-byte one ends exactly at 30 and stays. Twenty two-byte characters are 40 bytes, of
    // which 15 characters fit.
    const std::string a26(26, 'a'), a27(27, 'a'), a28(28, 'a'), a29(29, 'a');
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", smile = "\xF0\x9F\x98\x80";
    std::string manyE;
    for (int i = 0; i < 20; ++i)
        manyE += e;
    const struct { std::string name; std::string stored; } cases[] = {
        {std::string(31, 'a'), std::string(30, 'a')},
        {a29 + e, a29},
        {a28 + euro, a28},
        {a27 + euro, a27 + euro},
        {a27 + euro + "b", a27 + euro},
        {a26 + smile, a26 + smile},
        {a27 + smile, a27},
        {a29 + smile, a29},
        {manyE, manyE.substr(0, 30)},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(FilePath());
        ASSERT_TRUE(table.Insert(c.name, 42));
        const Bytes file = ReadFile();
        ASSERT_EQ(file.size(), 1280u);
        // Comparing the whole padded field also proves that no leftover bytes of a cut character
        // stand behind the stored name.
        EXPECT_EQ(Slice(file, 0, 30), Field(c.stored, 30)) << c.stored;
        EXPECT_EQ(Slice(file, 30, 60), Field("05/Dec/2000", 30));
        EXPECT_EQ(Slice(file, 60, 64), (Bytes{42, 0, 0, 0}));
        EXPECT_EQ(Slice(file, 64, 1280), Bytes(1216, 0));
    }
}

TEST_F(ScoreTableTest, DateIsEnglishWhateverTheLocale)
{
    const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "es_ES.UTF-8",
                                "it_IT.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8", "de_DE", "fr_FR"};
    const char* chosen = nullptr;
    for (const char* name : candidates) {
        // newlocale returns null for a locale that is not installed, so candidates can be probed
        // without touching the process's locale.
        if (locale_t probe = ::newlocale(LC_ALL_MASK, name, nullptr)) {
            ::freelocale(probe);
            chosen = name;
            break;
        }
    }
    if (!chosen)
        GTEST_SKIP() << "no locale with other month names is installed";

    // The text setlocale returns may be overwritten by its next call, so it is copied into a
    // string.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, chosen), nullptr);
    std::tm december{};
    december.tm_mday = 5;
    december.tm_mon = 11;
    // tm_year counts from 1900 and tm_mon from 0, so this is 5 December 2000, the day on the
    // fixture's clock.
    december.tm_year = 100;
    char local[64] = {};
    std::strftime(local, sizeof local, "%b", &december);

    // The locale is put back before anything is asserted, because a failing ASSERT leaves the test
    // at once and would carry the foreign locale into later tests.
    const bool inserted = table.Insert("Anna", 73);
    std::setlocale(LC_ALL, previous.c_str());

    // Makes sure the locale really names the month differently; otherwise the final check would
    // pass without proving anything.
    ASSERT_STRNE(local, "Dec") << chosen << " writes English months";
    ASSERT_TRUE(inserted);
    EXPECT_EQ(table.GetEntryText(0), "Anna 05/Dec/2000 73 seconds.");
}

TEST_F(ScoreTableTest, FileLockedByAnotherOpenerIsLeftAlone)
{
    const Bytes original = Pattern(1280);
    WriteFile(original);
    const int holder = ::open(FilePath().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // An flock lock belongs to the open file description, so this one conflicts with the table's
    // own open even inside the same process. It is advisory, which is why ReadFile can still read
    // the file while it is held.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    // Each operation reports the failed open twice before giving up. Qualifies is among them
    // because it too consults the file, not just what is in memory.
    const std::vector<Report> twice{Closed(FileErrorCause::SharingViolation),
                                    Closed(FileErrorCause::SharingViolation)};
    const struct { const char* what; std::function<bool()> run; } operations[] = {
        {"Load", [&] { return table.Load(); }},
        {"Save", [&] { return table.Save(); }},
        {"Qualifies", [&] { return table.Qualifies(1); }},
        {"Insert", [&] { return table.Insert("Anna", 1); }},
    };
    for (const auto& op : operations) {
        reports.clear();
        EXPECT_FALSE(op.run()) << op.what;
        EXPECT_EQ(reports, twice) << op.what;
        EXPECT_EQ(ReadFile(), original) << op.what;
    }

    ::close(holder);
    reports.clear();
    EXPECT_TRUE(table.Load());
    EXPECT_TRUE(reports.empty());
}

// Someone else may have put a link in the game's folder: nothing is written
// through it and what it points at is never created.
TEST_F(ScoreTableTest, ALinkNamedScoresDatIsNeverFollowed)
{
    const std::string elsewhere = dir + "/elsewhere";
    std::filesystem::create_directory(elsewhere);
    // If the short target were followed, it would be replaced by 1280 zero bytes; if the dangling
    // one were, its target would come into being. The two cases so expose both ways of writing
    // through a link.
    const struct { const char* what; std::string target; std::optional<Bytes> content; } links[] = {
        {"link to a short file", elsewhere + "/short", Bytes(100, 0xAB)},
        {"dangling link", elsewhere + "/missing", std::nullopt},
    };
    const struct { const char* what; std::function<bool()> run; } operations[] = {
        {"Load", [&] { return table.Load(); }},
        {"Save", [&] { return table.Save(); }},
        {"Qualifies", [&] { return table.Qualifies(1); }},
        {"Insert", [&] { return table.Insert("Anna", 1); }},
    };
    const std::vector<Report> twice{Closed(FileErrorCause::AccessDenied), Closed(FileErrorCause::AccessDenied)};
    for (const auto& link : links) {
        if (link.content) {
            std::ofstream out(link.target, std::ios::binary);
            out.write(reinterpret_cast<const char*>(link.content->data()),
                      static_cast<std::streamsize>(link.content->size()));
        }
        std::filesystem::create_symlink(link.target, FilePath());
        for (const auto& op : operations) {
            reports.clear();
            EXPECT_FALSE(op.run()) << link.what << ", " << op.what;
            EXPECT_EQ(reports, twice) << link.what << ", " << op.what;
            // The link itself must survive as well: deleting it and putting a regular file in its
            // place would count as a failure.
            EXPECT_TRUE(std::filesystem::is_symlink(FilePath())) << link.what << ", " << op.what;
            if (link.content)
                EXPECT_TRUE(ReadBytes(link.target) == *link.content) << link.what << ", " << op.what;
            else
                EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link.target)))
                    << link.what << ", " << op.what;
        }
        std::filesystem::remove(FilePath());
        std::filesystem::remove(link.target);
    }

    // Only the file's own name is refused: a folder reached through a link
    // holds the scores like any other.
    std::filesystem::create_directory_symlink(elsewhere, dir + "/linked");
    table.Reset(dir + "/linked", 0);
    reports.clear();
    EXPECT_TRUE(table.Insert("Anna", 73));
    EXPECT_EQ(reports, (std::vector<Report>{{dir + "/linked/scores.dat", FileErrorCause::NotFound, false}}));
    EXPECT_EQ(ReadBytes(elsewhere + "/scores.dat").size(), 1280u);
}

// Another game that tries to save while this one is between reading its
// table and writing it back (here: while it reads the clock for the date)
// finds the file held and saves nothing, so neither score is lost.
TEST_F(ScoreTableTest, AnInsertionHoldsTheFileFromItsLoadToItsSave)
{
    CScoreTable other;
    std::vector<Report> otherReports;
    other.SetFileErrorReporter([&](const std::string& path, FileErrorCause cause, bool open) {
        otherReports.push_back({path, cause, open});
    });
    other.Reset(dir, 0);
    std::optional<bool> otherSaved;
    bool inOther = false;
    SetCalendarSourceForTesting([&] {
        // The other table may read the same clock inside its own Insert, while otherSaved is still
        // empty. Without inOther that would start another insertion from within the first, and so
        // on without end.
        if (!otherSaved && !inOther) {
            inOther = true;
            otherSaved = other.Insert("Bo", 20);
            inOther = false;
        }
        return now;
    });

    ASSERT_TRUE(table.Insert("Anna", 30));
    ASSERT_TRUE(otherSaved.has_value());
    EXPECT_FALSE(*otherSaved);
    EXPECT_EQ(otherReports, (std::vector<Report>{Closed(FileErrorCause::SharingViolation),
                                                 Closed(FileErrorCause::SharingViolation)}));
    // Loading again reads what is really on disk, so an entry the other table had slipped in would
    // be seen.
    ASSERT_TRUE(table.Load());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Anna", "-", "-", "-", "-"}));

    // Once the file is free again the other game saves.
    EXPECT_TRUE(other.Insert("Bo", 20));
    ASSERT_TRUE(table.Load());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bo", "Anna", "-", "-", "-"}));
}

// Games in separate processes saving at the same moment: a save that finds
// the file held reports failure and is tried again, and every insertion that
// reported success is in the table unless five better ones are.
TEST_F(ScoreTableTest, GamesSavingAtOnceLoseNoSavedScore)
{
    constexpr int GAMES = 4;
    constexpr int TIMES = 2;
    constexpr int ROUNDS = 20;
    for (int round = 0; round < ROUNDS; ++round) {
        std::filesystem::remove(FilePath());
        // The start pipe is a gate and carries no data; the saved pipe brings back the seconds of
        // each successful insertion.
        int start[2], saved[2];
        ASSERT_EQ(::pipe(start), 0);
        ASSERT_EQ(::pipe(saved), 0);
        std::vector<pid_t> games;
        for (int game = 0; game < GAMES; ++game) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0) << std::strerror(errno);
            if (child == 0) {
                ::close(start[1]);
                ::close(saved[0]);
                char go;
                // read returns 0 only when every write end of the pipe is closed. Each child
                // therefore closes its inherited copy, and the gate opens once the parent closes
                // its own.
                const bool started = ::read(start[0], &go, 1) == 0;
                // A slow clock read stands for a busy machine that stops a
                // game between reading the table and writing it back.
                SetCalendarSourceForTesting([this] {
                    ::usleep(500);
                    return now;
                });
                CScoreTable mine;
                bool held = false;
                mine.SetFileErrorReporter([&](const std::string&, FileErrorCause cause, bool) {
                    // Latches within one attempt, so a later report with another cause cannot hide
                    // that the file was held. It is cleared before each attempt.
                    held = held || cause == FileErrorCause::SharingViolation;
                });
                mine.Reset(dir, 1);
                bool sent = true;
                unsigned jitter = static_cast<unsigned>(game + 1);
                for (int i = 0, attempts = 0; started && i < TIMES && attempts < 10000; ++attempts) {
                    // Distinct times; each game's get better.
                    const int32_t seconds = 1 + game + GAMES * (TIMES - 1 - i);
                    held = false;
                    if (mine.Insert("game " + std::to_string(game), seconds)) {
                        // Four bytes are far below the size up to which pipe writes are atomic, so
                        // numbers from different games cannot mix.
                        sent = sent && ::write(saved[1], &seconds, sizeof seconds) == sizeof seconds;
                        ++i;
                    } else if (held) {
                        // Each game has its own seed, so the waits differ and the games do not
                        // keep colliding in step. The unsigned arithmetic wraps harmlessly and the
                        // wait stays below 1000 microseconds.
                        jitter = jitter * 1103515245u + 12345u;
                        ::usleep((jitter >> 8) % 1000);
                    } else {
                        ++i; // no place for this time
                    }
                }
                ::_exit(started && sent ? 0 : 1);
            }
            games.push_back(child);
        }
        ::close(start[0]);
        ::close(saved[1]);
        ::close(start[1]); // all games go at once

        std::vector<int32_t> successes;
        int32_t seconds;
        // Ends when the last child has exited, since the parent closed its own write end above;
        // with that end still open, this loop would wait forever.
        while (::read(saved[0], &seconds, sizeof seconds) == sizeof seconds)
            successes.push_back(seconds);
        ::close(saved[0]);
        for (const pid_t child : games) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }

        std::sort(successes.begin(), successes.end());
        // Unused places stay 0, which is how an empty entry's seconds read. With successes 1 to 8,
        // for example, the table must hold 1, 2, 3, 4, 5.
        std::vector<int32_t> expected(5, 0);
        std::copy_n(successes.begin(), std::min<size_t>(successes.size(), 5), expected.begin());
        table.Reset(dir, 1);
        ASSERT_TRUE(table.Load());
        std::vector<int32_t> stored;
        for (int k = 0; k < 5; ++k)
            stored.push_back(table.GetEntry(k).seconds);
        ASSERT_EQ(stored, expected) << "round " << round << ", " << successes.size() << " saved";
    }
}

TEST_F(ScoreTableTest, EachFailedOpenAttemptIsReported)
{
    const std::string plainFile = dir + "/plain";
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before it is used as a directory.
    std::ofstream(plainFile).put('x');
    // A missing folder cannot be cured by creating the file, so NotFound comes twice here, unlike
    // on first use. A regular file in place of the folder and a 300-byte component, above the
    // usual limit of 255, both count as a bad path.
    const struct { std::string directory; FileErrorCause cause; } cases[] = {
        {dir + "/missing", FileErrorCause::NotFound},
        {plainFile, FileErrorCause::BadPath},
        {dir + "/" + std::string(300, 'n'), FileErrorCause::BadPath},
    };
    for (const auto& c : cases) {
        reports.clear();
        table.Reset(c.directory, 0);
        EXPECT_FALSE(table.Load()) << c.directory;
        const Report expected{table.GetPath(), c.cause, false};
        EXPECT_EQ(reports, (std::vector<Report>{expected, expected})) << c.directory;
    }
}

TEST_F(ScoreTableTest, LevelOutsideTheFileTouchesNothing)
{
    // The values just outside 0 to 3. The level is refused before any file access, so there is
    // neither a new file nor a report.
    for (int level : {-1, 4}) {
        table.Reset(dir, level);
        EXPECT_FALSE(table.Load());
        EXPECT_FALSE(table.Save());
        EXPECT_FALSE(table.Insert("Anna", 5));
    }
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
    EXPECT_TRUE(reports.empty());
}

TEST_F(ScoreTableTest, FailedWriteIsReportedWhileOpen)
{
    // A device node of its own that takes no byte, as /dev/full does.
    if (::mknod(FilePath().c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make a device node: " << std::strerror(errno);
    // Creating a device node normally takes privileges, so on an ordinary account the test ends in
    // a skip.
    if (::access(FilePath().c_str(), W_OK) != 0)
        GTEST_SKIP() << "the device node cannot be opened";

    // Load fails as well because it has to write empty blocks when it finds no complete ones. The
    // file was already open, so the failure is reported once and marked open, without the second
    // report of a failed open.
    EXPECT_FALSE(table.Load());
    EXPECT_EQ(reports, (std::vector<Report>{Open(FileErrorCause::DiskFull)}));
    reports.clear();
    EXPECT_FALSE(table.Save());
    EXPECT_EQ(reports, (std::vector<Report>{Open(FileErrorCause::DiskFull)}));
}

// Runs body in a child process without the rights of root, which would write
// anywhere, and hands back what it printed.
std::string RunUnprivileged(const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        ::close(fds[0]);
        std::string out;
        // Groups have to go before the user id: after setuid the process would no longer be
        // allowed to change them. A process that is not root runs the body as it is.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            out = "cannot drop root";
        else
            out = body();
        // The child leaves through _exit so that it neither runs the fixture's TearDown, which
        // would delete the folder, nor flushes buffers copied from the parent.
        const ssize_t written = ::write(fds[1], out.data(), out.size());
        ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    // The write end was closed above, so the loop ends as soon as the child is gone. Reading comes
    // before waitpid so that a child with much to say cannot block on a full pipe.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return out;
}

// Turns a result and its reports into one line, such as "false" followed by a cause number and
// "/closed" for each report, because a child process can hand back text but not objects.
std::string Describe(bool result, const std::vector<Report>& reports)
{
    std::string text = result ? "true" : "false";
    for (const Report& r : reports)
        text.append(" ").append(std::to_string(static_cast<int>(r.cause))).append(r.fileWasOpen ? "/open" : "/closed");
    return text;
}

TEST_F(ScoreTableTest, UnwritableDirectoryOrFileFailsWithAccessDenied)
{
    const std::string notFound = std::to_string(static_cast<int>(FileErrorCause::NotFound));
    const std::string denied = std::to_string(static_cast<int>(FileErrorCause::AccessDenied));

    // The folder can be entered and listed but takes no new file: the first attempt finds nothing
    // and the attempt to create the file is denied.
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    EXPECT_EQ(RunUnprivileged([&] {
                  const bool loaded = table.Load();
                  return Describe(loaded, reports);
              }),
              "false " + notFound + "/closed " + denied + "/closed");
    EXPECT_FALSE(std::filesystem::exists(FilePath()));

    // Lets the parent create the file again, while keeping the folder open for the child's other
    // user id to pass through.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const Bytes original = Pattern(1280);
    WriteFile(original);
    ASSERT_EQ(::chmod(FilePath().c_str(), 0444), 0);
    // The child works on copies of table and reports, so the first child's reports never reached
    // the parent and this run starts with an empty list. The file exists but is read-only, so both
    // attempts are denied.
    EXPECT_EQ(RunUnprivileged([&] {
                  const bool inserted = table.Insert("Anna", 5);
                  return Describe(inserted, reports);
              }),
              "false " + denied + "/closed " + denied + "/closed");
    EXPECT_EQ(ReadFile(), original);
}

} // namespace
