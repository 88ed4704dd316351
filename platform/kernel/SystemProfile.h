// The system's initialisation file (GetProfileIntA). Linux has none: each
// entry that the layer knows is answered by the part of the layer that
// stands for it (the mail provider answers "MAPI" of section "MAIL"); every
// other entry gives the default.
#pragma once

#include "platform/Windows.h"

// Section and entry are compared without case.
UINT GetProfileIntA(LPCSTR section, LPCSTR entry, INT defaultValue);

namespace platform {

// Makes answer() the value of that entry, asked at every read.
void RegisterSystemProfileInt(const char* section, const char* entry, int (*answer)());

}  // namespace platform
