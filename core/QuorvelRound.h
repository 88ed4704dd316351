#pragma once

#include "core/PadSequence.h"

#include <memory>

constexpr int TIMER_TIMEOUT = 1;
constexpr int TIMER_PLAYBACK = 2;
constexpr int TIMER_REPLAY = 3;

// Every effect of a game: the board window implements it, a test host records it.
// Each operation has finished its effect when it returns.
class CQuorvelRoundHost
{
public:
    virtual ~CQuorvelRoundHost() = default;

    virtual void FlashPad(int pad) = 0;
    virtual void ShowFailure(int pad) = 0;
    virtual void FlashPadFanfare(int pad) = 0;
    // Starts timer id, or restarts it with the new due time if it runs.
    virtual void StartTimer(int id, int milliseconds) = 0;
    virtual void StopTimer(int id) = 0;
    // The current level 0..3, read anew at each call.
    virtual int GetLevel() = 0;
    // May run modal loops that deliver timer expiries before it returns.
    virtual void ReportWin(int seconds, int level) = 0;
};

// The game: plays ever longer prefixes of a pad sequence, checks the presses,
// ends on a wrong press or a timeout and detects the win.
class CQuorvelRound
{
public:
    explicit CQuorvelRound(CQuorvelRoundHost& host);
    ~CQuorvelRound();

    CQuorvelRound(const CQuorvelRound&) = delete;
    CQuorvelRound& operator=(const CQuorvelRound&) = delete;

    void NewGame();
    void Replay();
    void PadPressed(int pad);
    void TimerExpired(int id);
    void Discard();

    bool IsFreePlay() const { return m_bFreePlay; }
    int GetRoundLength() const { return m_nRoundLength; }
    int GetPlayPos() const { return m_nPlayPos; }
    int GetInputPos() const { return m_nInputPos; }
    // The current game's sequence, null before the first game and after Discard.
    const CPadSequence* GetSequence() const { return m_pSequence.get(); }

    static int StepPeriod(int level);

private:
    void StartTimer(int id, int multiplier);
    // The pad at a position, or false when the position is past the sequence.
    bool EntryAt(int position, int& pad) const;
    bool ShowNextEntry();
    void PlaybackStep();
    void ReplayStep();
    void Failure();
    void Win();

    bool m_bFreePlay = true;
    std::unique_ptr<CPadSequence> m_pSequence;
    int m_nRoundLength = 0;
    int m_nPlayPos = 0;
    int m_nInputPos = 0;
    CQuorvelRoundHost& m_host;
};
