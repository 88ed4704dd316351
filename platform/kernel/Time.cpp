// Time: the tick count of a monotonic clock.
#include "platform/kernel/Kernel.h"

#include <chrono>
#include <cstdint>

DWORD GetTickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return static_cast<DWORD>(static_cast<uint64_t>(ms));
}
