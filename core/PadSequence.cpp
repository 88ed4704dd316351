#include "core/PadSequence.h"

#include "core/CalendarTime.h"
#include "core/TickCount.h"

#include <climits>
#include <cstdlib>
#include <new>

CPadSequence::CPadSequence()
{
    std::srand(static_cast<unsigned>(QuorvelCalendarTime()));
}

CPadSequence::~CPadSequence() = default;

int32_t CPadSequence::DrawPad(int32_t excluded)
{
    for (;;) {
        const int32_t r = std::rand() % 4;
        if (r != excluded)
            return r;
    }
}

bool CPadSequence::Generate(int n)
{
    const long long wanted = 8LL * n + 1;
    if (wanted < INT_MIN || wanted > INT_MAX) {
        // Not even the count can be held, let alone the entries.
        m_nCount = 0;
        return false;
    }
    m_nCount = static_cast<int32_t>(wanted);
    if (m_nCount <= 0)
        return false;

    m_pEntries.reset(new (std::nothrow) int32_t[static_cast<size_t>(m_nCount)]);
    if (!m_pEntries)
        return false;

    // Excluding 0 for the first draw keeps the first pad off the top-left one.
    int32_t previous = 0;
    for (int32_t i = 0; i < m_nCount; ++i) {
        previous = DrawPad(previous);
        m_pEntries[static_cast<size_t>(i)] = previous;
    }
    m_nStartTime = QuorvelTickCount();
    return true;
}

int CPadSequence::GetPad(int position) const
{
    const int32_t pad = m_pEntries[static_cast<size_t>(position)];
    return (pad == 0 || pad == 1 || pad == 2) ? pad : 3;
}

int CPadSequence::GetCount() const
{
    return m_nCount;
}

int CPadSequence::GetElapsedSeconds() const
{
    // The tick counter wraps; the signed difference stays right across the wrap.
    const auto elapsed = static_cast<int32_t>(QuorvelTickCount() - m_nStartTime);
    return elapsed / 1000;
}
