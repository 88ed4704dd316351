// The Windows API subset of the game: include this one header.
#pragma once

#include "platform/WinTypes.h"
#include "platform/Kernel.h"
#include "platform/Resource.h"
#include "platform/Gdi.h"

#if __has_include("platform/User.h")
#include "platform/User.h"
#endif
#if __has_include("platform/Sound.h")
#include "platform/Sound.h"
#endif
#if __has_include("platform/Dialogs.h")
#include "platform/Dialogs.h"
#endif
#if __has_include("platform/Controls.h")
#include "platform/Controls.h"
#endif
#if __has_include("platform/MessageBox.h")
#include "platform/MessageBox.h"
#endif
#if __has_include("platform/Shell.h")
#include "platform/Shell.h"
#endif
#if __has_include("platform/Menus.h")
#include "platform/Menus.h"
#endif
#if __has_include("platform/Mail.h")
#include "platform/Mail.h"
#endif
#if __has_include("platform/Registry.h")
#include "platform/Registry.h"
#endif
