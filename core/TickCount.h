#pragma once

#include <cstdint>
#include <functional>

// Milliseconds of a monotonic clock, wrapping at 32 bits like the game's tick
// counter; differences of two readings are taken as signed 32-bit values.
uint32_t QuorvelTickCount();

// Replaces the clock behind QuorvelTickCount; an empty function restores the
// monotonic clock.
void SetTickSourceForTesting(std::function<uint32_t()> source);
