// The one module of the process: the executable, whose handle stands for
// its resources.
#pragma once

#include "platform/kernel/WinTypes.h"

struct HINSTANCE__ {
    int unused;
};

namespace platform {

HINSTANCE ExecutableModule();

// Whether a module argument names the executable (null does too).
inline bool IsExecutableModule(HMODULE module) { return !module || module == ExecutableModule(); }

}  // namespace platform
