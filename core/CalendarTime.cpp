/*
 * Returns the calendar time from a replaceable source held in a function-local static, or from the
 * system clock while that source is empty.
 */
#include "core/CalendarTime.h"

#include <utility>

namespace {

std::function<std::time_t()>& CalendarSource()
{
    static std::function<std::time_t()> source;
    return source;
}

} // namespace

std::time_t QuorvelCalendarTime()
{
    if (const auto& source = CalendarSource())
        return source();
    return std::time(nullptr);
}

void SetCalendarSourceForTesting(std::function<std::time_t()> source)
{
    CalendarSource() = std::move(source);
}
