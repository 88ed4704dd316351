// Copies of icons and cursors.
#pragma once

#include "platform/Windows.h"

// A copy of the icon or cursor that stays valid after the module it came
// from is freed, or null for a bad handle. Icons and cursors here are shared
// and live for the whole process, so the handle itself is that copy.
HICON CopyIcon(HICON icon);
