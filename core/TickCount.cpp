/*
 * Reads the steady clock unless a replacement function is set; both public functions reach that
 * one replacement through TickSource, whose static starts out empty.
 */
#include "core/TickCount.h"

#include <chrono>
#include <utility>

namespace {

std::function<uint32_t()>& TickSource()
{
    static std::function<uint32_t()> source;
    return source;
}

} // namespace

uint32_t QuorvelTickCount()
{
    if (const auto& source = TickSource())
        return source();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // The cast keeps the low 32 bits: 4294967297 ms reads as 1.
    return static_cast<uint32_t>(ms);
}

void SetTickSourceForTesting(std::function<uint32_t()> source)
{
    TickSource() = std::move(source);
}
