/*
 * Checks the pad sequence by feeding it a fake tick counter and a fake calendar clock, since its
 * contents are drawn from the calendar second and its elapsed time from the tick counter. The
 * fixture installs sources that read its two members, so a test steers the next sequence or the
 * elapsed time by assigning to them. Both sources are set back to empty after a test, because they
 * capture the fixture.
 */
#include "core/CalendarTime.h"
#include "core/PadSequence.h"
#include "core/TickCount.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <set>
#include <vector>

namespace {

class PadSequenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetTickSourceForTesting([this] { return tick; });
        SetCalendarSourceForTesting([this] { return second; });
    }
    void TearDown() override
    {
        SetTickSourceForTesting({});
        SetCalendarSourceForTesting({});
    }

    static std::vector<int> Entries(const CPadSequence& sequence)
    {
        std::vector<int> entries;
        for (int i = 0; i < sequence.GetCount(); ++i)
            entries.push_back(sequence.GetPad(i));
        return entries;
    }

    uint32_t tick = 0;
    std::time_t second = 975974400; // 5 Dec 2000
};

TEST_F(PadSequenceTest, CountIsEightPerFactorPlusOne)
{
    const struct { int n; int count; } cases[] = {{1, 9}, {2, 17}, {3, 25}, {4, 33}};
    for (const auto& c : cases) {
        CPadSequence sequence;
        ASSERT_TRUE(sequence.Generate(c.n));
        EXPECT_EQ(sequence.GetCount(), c.count) << "n = " << c.n;
    }
}

TEST_F(PadSequenceTest, EntriesKeepTheirRulesForManySeeds)
{
    std::set<int> firstPads;
    bool sameAsTwoBefore = false;
    // The loop variable is the fixture's own member, so the calendar source hands its value to the
    // sequence as the seed.
    for (second = 0; second < 500; ++second) {
        CPadSequence sequence;
        ASSERT_TRUE(sequence.Generate(4));
        const std::vector<int> pads = Entries(sequence);
        ASSERT_NE(pads[0], 0) << "seed " << second;
        firstPads.insert(pads[0]);
        for (size_t i = 0; i < pads.size(); ++i) {
            ASSERT_GE(pads[i], 0);
            ASSERT_LE(pads[i], 3);
            if (i > 0) {
                ASSERT_NE(pads[i], pads[i - 1]) << "seed " << second << " position " << i;
            }
            if (i > 1 && pads[i] == pads[i - 2])
                sameAsTwoBefore = true;
        }
    }
    // 500 seeds are enough to meet 1, 2 and 3 as the first pad, and 0 is ruled out there.
    EXPECT_EQ(firstPads, (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(sameAsTwoBefore) << "only the direct predecessor is excluded";
}

TEST_F(PadSequenceTest, SameSecondGivesSameSequenceOrItsPrefix)
{
    CPadSequence a;
    ASSERT_TRUE(a.Generate(2));
    CPadSequence b;
    ASSERT_TRUE(b.Generate(2));
    CPadSequence longer;
    ASSERT_TRUE(longer.Generate(4));
    EXPECT_EQ(Entries(a), Entries(b));
    std::vector<int> prefix = Entries(longer);
    // The shorter sequence has 17 entries and the longer 33, so the longer is cut to 17 before the
    // comparison.
    prefix.resize(static_cast<size_t>(a.GetCount()));
    EXPECT_EQ(Entries(a), prefix);

    // Every construction reseeds: another second draws another sequence.
    std::set<std::vector<int>> seen;
    for (int i = 0; i < 10; ++i) {
        ++second;
        CPadSequence other;
        ASSERT_TRUE(other.Generate(4));
        seen.insert(Entries(other));
    }
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(PadSequenceTest, ElapsedSecondsFromSignedTickDifference)
{
    const struct { uint32_t start; uint32_t now; int seconds; } cases[] = {
        {1000, 1000, 0},
        {1000, 2999, 1},
        {1000, 3000, 2},
        {0xFFFFFFFFu - 500, 2000, 2},    // the counter wrapped: 2501 ms
        {0xFFFFFF00u, 0x000003E7u, 1},   // 1255 ms across the wrap
        {5000, 3500, -1},                 // truncated toward zero
    };
    for (const auto& c : cases) {
        // The start tick has to be in place before Generate and the later one after it, as the
        // difference is taken between the two.
        tick = c.start;
        CPadSequence sequence;
        ASSERT_TRUE(sequence.Generate(1));
        tick = c.now;
        EXPECT_EQ(sequence.GetElapsedSeconds(), c.seconds) << c.start << " -> " << c.now;
    }
}

TEST_F(PadSequenceTest, GenerateFailsWithoutRoomForTheEntries)
{
    // 8 * n + 1 comes out as -7 for -1, and for INT_MAX and INT_MIN it does not fit an int.
    for (int n : {-1, -100, INT_MAX, INT_MIN}) {
        CPadSequence sequence;
        EXPECT_FALSE(sequence.Generate(n)) << "n = " << n;
    }
}

} // namespace
