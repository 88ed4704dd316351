#pragma once

#include <cstdint>
#include <memory>

// The random order of pads that one game asks the player to repeat, and the
// moment that game started.
class CPadSequence
{
public:
    // Reseeds the C library's generator with the calendar second, so two
    // sequences made within one second are drawn alike.
    CPadSequence();
    virtual ~CPadSequence();

    CPadSequence(const CPadSequence&) = delete;
    CPadSequence& operator=(const CPadSequence&) = delete;

    // Draws 8 * n + 1 pads, none equal to its predecessor and the first never 0,
    // then records the start time. False when no storage can be had for them.
    bool Generate(int n);

    // The pad at a position, 0 <= position < GetCount().
    int GetPad(int position) const;
    int GetCount() const;

    // Whole seconds since Generate, from a signed 32-bit tick difference.
    int GetElapsedSeconds() const;

private:
    static int32_t DrawPad(int32_t excluded);

    uint32_t m_nStartTime = 0;
    std::unique_ptr<int32_t[]> m_pEntries;
    int32_t m_nCount = 0;
};
