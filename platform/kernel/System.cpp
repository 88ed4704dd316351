// The thread's last error, the system version the program is told, and
// MulDiv.
#include "platform/kernel/Kernel.h"

#include <cstring>
#include <limits>

namespace {

// One value per thread, so a failure on one thread does not overwrite the code another is about to
// read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

}  // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD error)
{
    t_lastError = error;
}

BOOL GetVersionExA(LPOSVERSIONINFOA info)
{
    // The caller must fill in the size field before the call; nothing is written when it differs.
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    return TRUE;
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0) return -1;
    const long long product = static_cast<long long>(number) * numerator;
    long long quotient = product / denominator;
    const long long remainder = product % denominator;
    // Round half away from zero.
    if (remainder != 0) {
        // Division truncates towards zero: 7 * 1 / 2 gives quotient 3 and remainder 1, and twice 1
        // reaches 2, so the result is 4.
        const long long twice = 2 * (remainder < 0 ? -remainder : remainder);
        const long long d = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
        // The sign comes from the operands because the quotient may be 0: -1 * 1 / 2 must become
        // -1.
        if (twice >= d) quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
    }
    // Overflow shares the result -1 with a zero denominator and with a true quotient of -1.
    if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min()) return -1;
    return static_cast<int>(quotient);
}
