#include "core/QuorvelRound.h"

namespace {

constexpr int STEP_MULTIPLIER = 1;
constexpr int TIMEOUT_MULTIPLIER = 10;
constexpr int FANFARE[] = {0, 1, 3, 2, 0, 1, 3, 2};

} // namespace

CQuorvelRound::CQuorvelRound(CQuorvelRoundHost& host)
    : m_host(host)
{
}

CQuorvelRound::~CQuorvelRound() = default;

int CQuorvelRound::StepPeriod(int level)
{
    static constexpr int PERIODS[] = {300, 200, 100, 50};
    // A level outside 0..3 gets the nearest one's pace.
    if (level < 0)
        level = 0;
    if (level > 3)
        level = 3;
    return PERIODS[level];
}

void CQuorvelRound::StartTimer(int id, int multiplier)
{
    m_host.StartTimer(id, multiplier * StepPeriod(m_host.GetLevel()));
}

bool CQuorvelRound::EntryAt(int position, int& pad) const
{
    // After a win the round length is count + 1, so steps still pending from the
    // won game can reach the end of the sequence.
    if (!m_pSequence || position < 0 || position >= m_pSequence->GetCount())
        return false;
    pad = m_pSequence->GetPad(position);
    return true;
}

void CQuorvelRound::NewGame()
{
    m_bFreePlay = false;
    m_nRoundLength = 0;
    m_nInputPos = 0;
    m_nPlayPos = 0;
    m_pSequence.reset();

    auto sequence = std::make_unique<CPadSequence>();
    if (!sequence->Generate(m_host.GetLevel() + 1)) {
        // A sequence without entries cannot be played; no game starts.
        m_bFreePlay = true;
        return;
    }
    m_pSequence = std::move(sequence);
    m_nRoundLength = 1;
    PlaybackStep();
}

// Flashes the entry at the shared play position and moves past it; false
// when the round or the sequence has no entry there.
bool CQuorvelRound::ShowNextEntry()
{
    if (m_nPlayPos >= m_nRoundLength)
        return false;
    int pad = 0;
    if (!EntryAt(m_nPlayPos, pad))
        return false;
    m_host.FlashPad(pad);
    ++m_nPlayPos;
    return true;
}

void CQuorvelRound::PlaybackStep()
{
    if (!ShowNextEntry())
        return;
    if (m_nPlayPos < m_nRoundLength) {
        StartTimer(TIMER_PLAYBACK, STEP_MULTIPLIER);
    } else {
        m_nPlayPos = 0;
        StartTimer(TIMER_TIMEOUT, TIMEOUT_MULTIPLIER);
    }
}

void CQuorvelRound::Replay()
{
    if (!m_pSequence)
        return;
    m_nPlayPos = 0;
    ReplayStep();
}

void CQuorvelRound::ReplayStep()
{
    if (!ShowNextEntry())
        return;
    // Started after the last entry too; that expiry finds nothing left.
    StartTimer(TIMER_REPLAY, STEP_MULTIPLIER);
}

void CQuorvelRound::PadPressed(int pad)
{
    if (m_bFreePlay) {
        m_host.FlashPad(pad);
        return;
    }
    m_host.StopTimer(TIMER_TIMEOUT);

    int expected = 0;
    if (!EntryAt(m_nInputPos, expected) || pad != expected) {
        Failure();
        return;
    }
    m_host.FlashPad(pad);
    ++m_nInputPos;
    if (m_nInputPos != m_nRoundLength)
        return; // only the gap before a round's first press is timed

    ++m_nRoundLength;
    if (m_pSequence && m_nRoundLength == m_pSequence->GetCount() + 1) {
        m_bFreePlay = true;
        Win();
        return;
    }
    m_nInputPos = 0;
    m_nPlayPos = 0;
    StartTimer(TIMER_PLAYBACK, STEP_MULTIPLIER);
}

void CQuorvelRound::TimerExpired(int id)
{
    switch (id) {
    case TIMER_PLAYBACK:
        m_host.StopTimer(TIMER_PLAYBACK);
        PlaybackStep();
        break;
    case TIMER_REPLAY:
        m_host.StopTimer(TIMER_REPLAY);
        ReplayStep();
        break;
    default:
        m_host.StopTimer(TIMER_TIMEOUT);
        Failure();
        break;
    }
}

void CQuorvelRound::Failure()
{
    int pad = 0;
    if (EntryAt(m_nInputPos, pad))
        m_host.ShowFailure(pad);
    m_bFreePlay = true;
}

void CQuorvelRound::Win()
{
    const int seconds = m_pSequence->GetElapsedSeconds();
    for (int pad : FANFARE)
        m_host.FlashPadFanfare(pad);
    m_host.ReportWin(seconds, m_host.GetLevel());
}

void CQuorvelRound::Discard()
{
    m_pSequence.reset();
}
