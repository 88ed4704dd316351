// The basic types now live in kernel/; this name stays until the sound
// files, which still include it, move to sound/.
#pragma once

#include "platform/kernel/WinTypes.h"
