/*
 * Plays whole games against a recording host and compares the exact order of flashes, timer calls
 * and win reports. The host keeps a virtual clock that advances while a pad sounds, and the round
 * reads the same clock through the tick source, so timer order and reported seconds are
 * repeatable. Control goes both ways: a test presses pads or fires the next due timer, the round
 * answers with host calls, and those land in the log. The calendar is fixed unless a test replaces
 * it, and expectations ask the round itself for its pads.
 */
#include "core/CalendarTime.h"
#include "core/QuorvelRound.h"
#include "core/TickCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Log = std::vector<std::string>;

std::string Flash(int pad) { return "flash " + std::to_string(pad); }
std::string Fail(int pad) { return "fail " + std::to_string(pad); }
std::string Fanfare(int pad) { return "fanfare " + std::to_string(pad); }
std::string Start(int id, int ms) { return "start " + std::to_string(id) + " " + std::to_string(ms); }
std::string Stop(int id) { return "stop " + std::to_string(id); }
std::string Win(int seconds, int level)
{
    return "win " + std::to_string(seconds) + " " + std::to_string(level);
}

// Records every effect and keeps window timers on a virtual clock. Sounds take
// their time on that clock, so expiries due during a flash come after it.
class RecordingHost : public CQuorvelRoundHost
{
public:
    static constexpr uint64_t TONE_MS = 500;
    static constexpr uint64_t FAILURE_MS = 1000;
    static constexpr uint64_t FANFARE_MS = 2000;

    void FlashPad(int pad) override
    {
        log.push_back(Flash(pad));
        now += TONE_MS;
    }
    void ShowFailure(int pad) override
    {
        log.push_back(Fail(pad));
        now += FAILURE_MS;
    }
    void FlashPadFanfare(int pad) override
    {
        // Keeps the start of the first fanfare flash alone; 0 can mean unset because the clock
        // starts far above it.
        if (fanfareStart == 0)
            fanfareStart = now;
        log.push_back(Fanfare(pad));
        now += FANFARE_MS;
    }
    void StartTimer(int id, int milliseconds) override
    {
        log.push_back(Start(id, milliseconds));
        // Assigning under the id replaces a timer that is still pending, so restarting one never
        // leaves two. The fresh serial places it behind others due at the same moment.
        m_timers[id] = Timer{now + static_cast<uint64_t>(milliseconds), milliseconds, m_serial++};
    }
    void StopTimer(int id) override
    {
        log.push_back(Stop(id));
        m_timers.erase(id);
    }
    int GetLevel() override { return level; }
    void ReportWin(int seconds, int atLevel) override
    {
        log.push_back(Win(seconds, atLevel));
        if (onReportWin)
            onReportWin();
    }

    bool Pending(int id) const { return m_timers.count(id) != 0; }
    bool AnyPending() const { return !m_timers.empty(); }

    // Fires the timer due first. Like a window timer it repeats until stopped.
    bool FireNext()
    {
        if (m_timers.empty())
            return false;
        // Earliest due time wins, and the lower serial settles a tie in favour of the timer set
        // first.
        auto next = std::min_element(m_timers.begin(), m_timers.end(), [](const auto& a, const auto& b) {
            return std::tie(a.second.due, a.second.serial) < std::tie(b.second.due, b.second.serial);
        });
        // The id is copied and the entry rearmed before the round is called, because the handler
        // may stop or restart this timer and erase what next points to.
        const int id = next->first;
        // A flash may have carried the clock past the due time; the clock then stays where it is
        // instead of going back.
        now = std::max(now, next->second.due);
        next->second.due = now + static_cast<uint64_t>(next->second.interval);
        next->second.serial = m_serial++;
        round->TimerExpired(id);
        return true;
    }

    void RunAll()
    {
        for (int i = 0; i < 10000; ++i) {
            if (!FireNext())
                return;
        }
        ADD_FAILURE() << "timers never stop";
    }

    CQuorvelRound* round = nullptr;
    // Starts close to the 32-bit wrap so that long games cross it.
    uint64_t now = 0xFFFFFFFFull - 20000;
    int level = 0;
    Log log;
    uint64_t fanfareStart = 0;
    std::function<void()> onReportWin;

private:
    struct Timer
    {
        uint64_t due;
        int interval;
        uint64_t serial;
    };
    std::map<int, Timer> m_timers;
    uint64_t m_serial = 0;
};

class QuorvelRoundTest : public ::testing::Test
{
protected:
    QuorvelRoundTest() { host.round = &round; }

    void SetUp() override
    {
        // The 64-bit clock is cut to 32 bits here, so the round sees the wrap while the host's due
        // times keep growing.
        SetTickSourceForTesting([this] { return static_cast<uint32_t>(host.now); });
        SetCalendarSourceForTesting([] { return std::time_t{975974400}; });
    }
    void TearDown() override
    {
        SetTickSourceForTesting({});
        SetCalendarSourceForTesting({});
    }

    // These read through the sequence pointer, so they need a game whose generation succeeded; it
    // is null before the first game and after Discard.
    int Pad(int i) const { return round.GetSequence()->GetPad(i); }
    // Adding 1 modulo 4 gives a valid pad that differs from the right one: 3 becomes 0.
    int Wrong(int i) const { return (Pad(i) + 1) % 4; }
    int Count() const { return round.GetSequence()->GetCount(); }

    // Fires timers until the playback has armed the timeout.
    void ShowRound()
    {
        // Does nothing if the timeout is already armed, as it is right after NewGame, where round
        // 1 is shown at once.
        for (int i = 0; i < 1000 && !host.Pending(TIMER_TIMEOUT); ++i)
            ASSERT_TRUE(host.FireNext());
    }
    void PressRound()
    {
        // Read once, because the last correct press raises the round length and the loop would
        // otherwise run on into the next round.
        const int k = round.GetRoundLength();
        for (int i = 0; i < k; ++i)
            round.PadPressed(Pad(i));
    }
    // A new game played correctly until round k waits for its first press.
    void PlayToRound(int k)
    {
        // Taken before NewGame, which already spends 500 ms on the first flash.
        gameStarted = host.now;
        round.NewGame();
        while (round.GetRoundLength() < k) {
            PressRound();
            ShowRound();
        }
    }
    // Round k - 1 answered and the first entry of round k just shown.
    void StartRound(int k)
    {
        PlayToRound(k - 1);
        PressRound();
        // One step shows the first entry and leaves the playback timer pending for the second, so
        // k must be at least 2.
        ASSERT_TRUE(host.FireNext());
    }
    Log TakeLog()
    {
        Log taken;
        taken.swap(host.log);
        return taken;
    }

    // The seconds a win reports: from the new game to the first fanfare flash.
    int WonSeconds() const { return static_cast<int>((host.fanfareStart - gameStarted) / 1000); }

    RecordingHost host;
    CQuorvelRound round{host};
    uint64_t gameStarted = 0;
};

struct LevelCase
{
    int level;
    int count;
    int period;
    int seconds; // 500 ms tones, every press made as soon as the timeout is armed
};

std::ostream& operator<<(std::ostream& out, const LevelCase& c)
{
    return out << "level " << c.level;
}

class QuorvelRoundWinTest : public QuorvelRoundTest, public ::testing::WithParamInterface<LevelCase>
{
};

TEST_P(QuorvelRoundWinTest, WholeGameIsWon)
{
    const LevelCase c = GetParam();
    host.level = c.level;
    const uint64_t started = host.now;
    round.NewGame();
    ASSERT_EQ(Count(), c.count);

    Log expected;
    for (int k = 1; k <= c.count; ++k) {
        for (int i = 0; i < k; ++i) {
            // Round 1 is shown inside NewGame, so no playback timer is stopped ahead of its entry.
            if (k > 1)
                expected.push_back(Stop(TIMER_PLAYBACK));
            expected.push_back(Flash(Pad(i)));
            // The last entry of a round arms the timeout, ten periods long, instead of another
            // playback step.
            expected.push_back(i + 1 < k ? Start(TIMER_PLAYBACK, c.period) : Start(TIMER_TIMEOUT, 10 * c.period));
        }
        ShowRound();
        for (int i = 0; i < k; ++i) {
            expected.push_back(Stop(TIMER_TIMEOUT));
            expected.push_back(Flash(Pad(i)));
        }
        if (k < c.count)
            expected.push_back(Start(TIMER_PLAYBACK, c.period));
        PressRound();
    }
    for (int pad : {0, 1, 3, 2, 0, 1, 3, 2})
        expected.push_back(Fanfare(pad));
    expected.push_back(Win(c.seconds, c.level));

    EXPECT_EQ(host.log, expected);
    EXPECT_EQ(static_cast<uint64_t>(c.seconds), (host.fanfareStart - started) / 1000);
    EXPECT_TRUE(round.IsFreePlay());
    // The round length moves past the sequence on a win, here to 10 for 9 entries at level 0.
    EXPECT_EQ(round.GetRoundLength(), c.count + 1);
    EXPECT_FALSE(host.AnyPending());
}

// Worked for level 0: rounds 1 to 9 hold 45 entries, each flashed once and pressed once, which is
// 90 tones or 45000 ms. Rounds 2 to 9 wait one period per entry, 44 times 300 or 13200 ms. The sum
// of 58200 ms is reported as 58 seconds.
INSTANTIATE_TEST_SUITE_P(Levels, QuorvelRoundWinTest,
                         ::testing::Values(LevelCase{0, 9, 300, 58}, LevelCase{1, 17, 200, 183},
                                           LevelCase{2, 25, 100, 357}, LevelCase{3, 33, 50, 589}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

TEST_F(QuorvelRoundTest, IdleOnlyFlashesThePressedPad)
{
    round.Replay();
    round.PadPressed(2);
    EXPECT_EQ(host.log, (Log{Flash(2)}));
    EXPECT_TRUE(round.IsFreePlay());
    EXPECT_EQ(round.GetSequence(), nullptr);
}

TEST_F(QuorvelRoundTest, TimeoutShowsTheExpectedPadAtEachLevel)
{
    const struct { int level; uint64_t timeout; } cases[] = {{0, 3000}, {1, 2000}, {2, 1000}, {3, 500}};
    for (const auto& c : cases) {
        host.level = c.level;
        round.NewGame();
        // NewGame flashes before it arms the timer, so the clock now stands at the moment of
        // arming. At level 0 the failure ends 3000 + 1000 ms later.
        const uint64_t armed = host.now;
        ASSERT_TRUE(host.FireNext());
        EXPECT_EQ(host.now - armed, c.timeout + RecordingHost::FAILURE_MS);
        EXPECT_EQ(TakeLog(), (Log{Flash(Pad(0)), Start(TIMER_TIMEOUT, static_cast<int>(c.timeout)), Stop(TIMER_TIMEOUT), Fail(Pad(0))}));
        EXPECT_TRUE(round.IsFreePlay());
        EXPECT_EQ(round.GetRoundLength(), 1);
        EXPECT_FALSE(host.AnyPending());

        // Failed: the sequence stays, a press only flashes.
        round.PadPressed(3);
        EXPECT_EQ(TakeLog(), (Log{Flash(3)}));
    }
}

TEST_F(QuorvelRoundTest, AnyOtherTimerIdCountsAsTimeout)
{
    round.NewGame();
    TakeLog();
    // The id is not one of the round's timers, yet the timeout timer is the one stopped.
    round.TimerExpired(7);
    EXPECT_EQ(host.log, (Log{Stop(TIMER_TIMEOUT), Fail(Pad(0))}));
    EXPECT_TRUE(round.IsFreePlay());
}

TEST_F(QuorvelRoundTest, OnlyTheFirstPressOfARoundIsTimed)
{
    PlayToRound(3);
    TakeLog();
    round.PadPressed(Pad(0));
    EXPECT_EQ(TakeLog(), (Log{Stop(TIMER_TIMEOUT), Flash(Pad(0))}));
    EXPECT_FALSE(host.AnyPending());

    host.now += 600000; // a long think changes nothing
    round.PadPressed(Pad(1));
    round.PadPressed(Pad(2));
    EXPECT_EQ(host.log, (Log{Stop(TIMER_TIMEOUT), Flash(Pad(1)), Stop(TIMER_TIMEOUT), Flash(Pad(2)),
                             Start(TIMER_PLAYBACK, 300)}));
    EXPECT_EQ(round.GetRoundLength(), 4);
    EXPECT_FALSE(round.IsFreePlay());
}

TEST_F(QuorvelRoundTest, WrongFirstPressFails)
{
    PlayToRound(2);
    TakeLog();
    round.PadPressed(Wrong(0));
    EXPECT_EQ(host.log, (Log{Stop(TIMER_TIMEOUT), Fail(Pad(0))}));
    EXPECT_TRUE(round.IsFreePlay());
    EXPECT_FALSE(host.AnyPending());
}

TEST_F(QuorvelRoundTest, WrongPressPartwayShowsThePadThatWasDue)
{
    PlayToRound(3);
    round.PadPressed(Pad(0));
    round.PadPressed(Pad(1));
    TakeLog();
    round.PadPressed(Wrong(2));
    EXPECT_EQ(host.log, (Log{Stop(TIMER_TIMEOUT), Fail(Pad(2))}));
    EXPECT_TRUE(round.IsFreePlay());
    // The position stays on the entry that was missed and the round length on the failed round.
    EXPECT_EQ(round.GetInputPos(), 2);
    EXPECT_EQ(round.GetRoundLength(), 3);
}

TEST_F(QuorvelRoundTest, WrongPressDuringPlaybackFailsThenTheTimeoutFailsAgain)
{
    StartRound(3);
    TakeLog();
    // A wrong press leaves the playback timer alone, so the rest of the round is still shown, the
    // last entry arms the timeout and its expiry fails a game that is already over.
    round.PadPressed(Wrong(0));
    EXPECT_EQ(TakeLog(), (Log{Stop(TIMER_TIMEOUT), Fail(Pad(0))}));
    EXPECT_TRUE(round.IsFreePlay());

    host.RunAll();
    EXPECT_EQ(host.log, (Log{Stop(TIMER_PLAYBACK), Flash(Pad(1)), Start(TIMER_PLAYBACK, 300),
                             Stop(TIMER_PLAYBACK), Flash(Pad(2)), Start(TIMER_TIMEOUT, 3000),
                             Stop(TIMER_TIMEOUT), Fail(Pad(0))}));
    EXPECT_TRUE(round.IsFreePlay());
}

TEST_F(QuorvelRoundTest, PressesDuringPlaybackAdvanceToTheNextRound)
{
    StartRound(3);
    TakeLog();
    // The last press starts the playback timer under the id that is already pending, so the old
    // step is replaced, not doubled.
    PressRound();
    EXPECT_EQ(TakeLog(), (Log{Stop(TIMER_TIMEOUT), Flash(Pad(0)), Stop(TIMER_TIMEOUT), Flash(Pad(1)),
                              Stop(TIMER_TIMEOUT), Flash(Pad(2)), Start(TIMER_PLAYBACK, 300)}));
    EXPECT_EQ(round.GetRoundLength(), 4);

    // The pending step of round 3 became the first of round 4.
    ShowRound();
    Log expected;
    for (int i = 0; i < 4; ++i) {
        expected.push_back(Stop(TIMER_PLAYBACK));
        expected.push_back(Flash(Pad(i)));
        expected.push_back(i < 3 ? Start(TIMER_PLAYBACK, 300) : Start(TIMER_TIMEOUT, 3000));
    }
    EXPECT_EQ(host.log, expected);
}

TEST_F(QuorvelRoundTest, ReplayWhileAnsweringKeepsTheInputPosition)
{
    PlayToRound(2);
    round.PadPressed(Pad(0));
    TakeLog();
    // The replay has its own timer and arms no timeout. One step is armed after the last entry
    // too; it finds nothing to show and merely stops the timer.
    round.Replay();
    host.RunAll();
    EXPECT_EQ(TakeLog(), (Log{Flash(Pad(0)), Start(TIMER_REPLAY, 300), Stop(TIMER_REPLAY), Flash(Pad(1)),
                              Start(TIMER_REPLAY, 300), Stop(TIMER_REPLAY)}));
    EXPECT_EQ(round.GetInputPos(), 1);
    EXPECT_FALSE(round.IsFreePlay());

    round.PadPressed(Pad(1));
    EXPECT_EQ(host.log, (Log{Stop(TIMER_TIMEOUT), Flash(Pad(1)), Start(TIMER_PLAYBACK, 300)}));
}

TEST_F(QuorvelRoundTest, ReplayLongerThanTheTimeoutFailsInItsMiddle)
{
    host.level = 3;
    PlayToRound(3);
    TakeLog();
    // With T as the arming of the 500 ms timeout, the replay's first flash ends at T + 500 and its
    // next step is due at T + 550. The timeout is due first, its failure lasts until T + 1500, and
    // the overdue replay step then carries on.
    round.Replay();
    host.RunAll();
    EXPECT_EQ(host.log, (Log{Flash(Pad(0)), Start(TIMER_REPLAY, 50), Stop(TIMER_TIMEOUT), Fail(Pad(0)),
                             Stop(TIMER_REPLAY), Flash(Pad(1)), Start(TIMER_REPLAY, 50), Stop(TIMER_REPLAY),
                             Flash(Pad(2)), Start(TIMER_REPLAY, 50), Stop(TIMER_REPLAY)}));
    EXPECT_TRUE(round.IsFreePlay());
}

TEST_F(QuorvelRoundTest, ReplayDuringPlaybackThatShowsTheLastEntryArmsNoTimeout)
{
    StartRound(3);
    TakeLog();
    // Playback and replay step through one shared position. After the replay has flashed entry 0,
    // the playback timer, due first, shows entry 1 and the replay timer entry 2. The timeout is
    // armed when a playback step shows the last entry, so here it never is.
    round.Replay();
    host.RunAll();
    EXPECT_EQ(host.log, (Log{Flash(Pad(0)), Start(TIMER_REPLAY, 300), Stop(TIMER_PLAYBACK), Flash(Pad(1)),
                             Start(TIMER_PLAYBACK, 300), Stop(TIMER_REPLAY), Flash(Pad(2)),
                             Start(TIMER_REPLAY, 300), Stop(TIMER_PLAYBACK), Stop(TIMER_REPLAY)}));
    EXPECT_FALSE(round.IsFreePlay());

    // Untimed, the round still takes its answer.
    TakeLog();
    PressRound();
    EXPECT_EQ(round.GetRoundLength(), 4);
}

TEST_F(QuorvelRoundTest, ReplayDuringPlaybackStartsOverWhenThePlaybackEnds)
{
    StartRound(2);
    TakeLog();
    // Here a playback step shows the last entry. That arms the timeout and puts the shared
    // position back to the start, so the replay step still pending shows the round from entry 0
    // again. Counted from the start of the replay, the timeout is armed at 1000 ms and due at
    // 4000, after the replay has stopped at 2600.
    round.Replay();
    host.RunAll();
    EXPECT_EQ(host.log,
              (Log{Flash(Pad(0)), Start(TIMER_REPLAY, 300), Stop(TIMER_PLAYBACK), Flash(Pad(1)),
                   Start(TIMER_TIMEOUT, 3000), Stop(TIMER_REPLAY), Flash(Pad(0)), Start(TIMER_REPLAY, 300),
                   Stop(TIMER_REPLAY), Flash(Pad(1)), Start(TIMER_REPLAY, 300), Stop(TIMER_REPLAY),
                   Stop(TIMER_TIMEOUT), Fail(Pad(0))}));
}

TEST_F(QuorvelRoundTest, ReplayAfterAFailureShowsTheFailedRound)
{
    PlayToRound(3);
    ASSERT_TRUE(host.FireNext()); // the timeout
    TakeLog();
    round.Replay();
    host.RunAll();
    EXPECT_EQ(host.log, (Log{Flash(Pad(0)), Start(TIMER_REPLAY, 300), Stop(TIMER_REPLAY), Flash(Pad(1)),
                             Start(TIMER_REPLAY, 300), Stop(TIMER_REPLAY), Flash(Pad(2)),
                             Start(TIMER_REPLAY, 300), Stop(TIMER_REPLAY)}));
    EXPECT_TRUE(round.IsFreePlay());
    EXPECT_EQ(round.GetRoundLength(), 3);
}

TEST_F(QuorvelRoundTest, ReplayAfterAWinShowsTheWholeSequenceAndStops)
{
    PlayToRound(9);
    PressRound();
    // The round length of 10 lies past the 9 entries, so the replay has to stop at the sequence's
    // end.
    ASSERT_EQ(round.GetRoundLength(), 10);
    TakeLog();
    round.Replay();
    host.RunAll();
    Log expected;
    for (int i = 0; i < 9; ++i) {
        if (i > 0)
            expected.push_back(Stop(TIMER_REPLAY));
        expected.push_back(Flash(Pad(i)));
        expected.push_back(Start(TIMER_REPLAY, 300));
    }
    expected.push_back(Stop(TIMER_REPLAY));
    EXPECT_EQ(host.log, expected);
}

TEST_F(QuorvelRoundTest, StepsLeftAfterAWinRunInsideReportWinAndStopAtTheEnd)
{
    // Shows entry 0 of the last round and leaves a playback step pending, which the win does not
    // stop.
    StartRound(9);
    bool freePlayDuringReport = false;
    host.onReportWin = [&] {
        freePlayDuringReport = round.IsFreePlay();
        host.RunAll(); // a modal dialog's loop delivers the pending playback
    };
    TakeLog();
    PressRound();

    Log expected;
    for (int i = 0; i < 9; ++i) {
        expected.push_back(Stop(TIMER_TIMEOUT));
        expected.push_back(Flash(Pad(i)));
    }
    for (int pad : {0, 1, 3, 2, 0, 1, 3, 2})
        expected.push_back(Fanfare(pad));
    expected.push_back(Win(WonSeconds(), 0));
    // With the round length now 10, entry 8 is not the round's last, so it arms another playback
    // step instead of a timeout; that step finds no entry and only stops its timer.
    for (int i = 1; i < 9; ++i) {
        expected.push_back(Stop(TIMER_PLAYBACK));
        expected.push_back(Flash(Pad(i)));
        expected.push_back(Start(TIMER_PLAYBACK, 300));
    }
    expected.push_back(Stop(TIMER_PLAYBACK));
    EXPECT_EQ(host.log, expected);
    EXPECT_TRUE(freePlayDuringReport);

    // A stale timeout of the won game shows nothing.
    TakeLog();
    round.TimerExpired(TIMER_TIMEOUT);
    EXPECT_EQ(host.log, (Log{Stop(TIMER_TIMEOUT)}));
    EXPECT_TRUE(round.IsFreePlay());
}

TEST_F(QuorvelRoundTest, NewGameDuringAGameLeavesItsTimersRunning)
{
    StartRound(3);
    // Another second gives the new game another seed than the old one.
    SetCalendarSourceForTesting([] { return std::time_t{1000000000}; });
    TakeLog();
    round.NewGame();
    EXPECT_EQ(TakeLog(), (Log{Flash(Pad(0)), Start(TIMER_TIMEOUT, 3000)}));
    EXPECT_EQ(round.GetRoundLength(), 1);
    EXPECT_FALSE(round.IsFreePlay());

    // The old game's playback step shows the new first entry a second time.
    ASSERT_TRUE(host.FireNext());
    EXPECT_EQ(TakeLog(), (Log{Stop(TIMER_PLAYBACK), Flash(Pad(0)), Start(TIMER_TIMEOUT, 3000)}));

    round.PadPressed(Pad(0));
    EXPECT_EQ(host.log, (Log{Stop(TIMER_TIMEOUT), Flash(Pad(0)), Start(TIMER_PLAYBACK, 300)}));
}

TEST_F(QuorvelRoundTest, LevelChangeDuringAGameChangesPaceAndTableButNotLength)
{
    PlayToRound(2);
    // Read again at the next timer start and at the win, while the sequence keeps the 9 entries
    // drawn at level 0.
    host.level = 2;
    TakeLog();
    PressRound();
    ShowRound();
    EXPECT_EQ(host.log, (Log{Stop(TIMER_TIMEOUT), Flash(Pad(0)), Stop(TIMER_TIMEOUT), Flash(Pad(1)),
                             Start(TIMER_PLAYBACK, 100), Stop(TIMER_PLAYBACK), Flash(Pad(0)),
                             Start(TIMER_PLAYBACK, 100), Stop(TIMER_PLAYBACK), Flash(Pad(1)),
                             Start(TIMER_PLAYBACK, 100), Stop(TIMER_PLAYBACK), Flash(Pad(2)),
                             Start(TIMER_TIMEOUT, 1000)}));
    EXPECT_EQ(Count(), 9);

    while (round.GetRoundLength() < Count()) {
        PressRound();
        ShowRound();
    }
    PressRound();
    ASSERT_FALSE(host.log.empty());
    EXPECT_EQ(host.log.back(), Win(WonSeconds(), 2));
    EXPECT_EQ(round.GetRoundLength(), 10);
}

TEST_F(QuorvelRoundTest, FailedGenerationLeavesFreePlayAndReadsNothing)
{
    host.level = -2; // a factor of -1 asks for no storage at all
    round.NewGame();
    EXPECT_TRUE(host.log.empty());
    EXPECT_TRUE(round.IsFreePlay());
    EXPECT_EQ(round.GetSequence(), nullptr);

    round.PadPressed(1);
    round.Replay();
    // Without a sequence an expiry stops its own timer and shows nothing.
    round.TimerExpired(TIMER_PLAYBACK);
    round.TimerExpired(TIMER_REPLAY);
    round.TimerExpired(TIMER_TIMEOUT);
    EXPECT_EQ(host.log, (Log{Flash(1), Stop(TIMER_PLAYBACK), Stop(TIMER_REPLAY), Stop(TIMER_TIMEOUT)}));
    EXPECT_TRUE(round.IsFreePlay());
}

TEST_F(QuorvelRoundTest, DiscardDropsTheSequence)
{
    PlayToRound(2);
    round.Discard();
    EXPECT_EQ(round.GetSequence(), nullptr);
    TakeLog();
    round.Replay();
    EXPECT_TRUE(host.log.empty());
}

} // namespace
