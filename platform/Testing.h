// Hooks for the tests: resources that seem missing, and counts of live
// drawing objects to find leaks.
#pragma once

#include <cstddef>

#include "platform/kernel/WinTypes.h"

namespace platform::testing {

// From now on FindResourceA, LoadBitmapA, LoadCursorA, LoadIconA and
// LoadStringA (for RT_STRING, id is the string's id) find nothing for this
// type and id. type is RT_* or a string type such as "WAVE"; RT_GROUP_ICON
// and RT_ICON hide each other, as do RT_GROUP_CURSOR and RT_CURSOR.
void HideResource(LPCSTR type, int id);
void RestoreResources();

// Bitmaps, regions, brushes, pens and fonts alive, stock objects excluded.
size_t LiveGdiObjectCount();
// Device contexts alive (memory and window contexts).
size_t LiveDCCount();

}  // namespace platform::testing
