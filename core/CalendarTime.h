#pragma once

#include <ctime>
#include <functional>

// The calendar time in whole seconds: the seed of each new pad sequence and the
// date of a high score.
std::time_t QuorvelCalendarTime();

// Replaces the clock behind QuorvelCalendarTime; an empty function restores
// the system clock.
void SetCalendarSourceForTesting(std::function<std::time_t()> source);
