// The Windows API subset of the game: include this one header.
#pragma once

#include "platform/kernel/WinTypes.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/Resource.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/User.h"
#include "platform/Sound.h"
#include "platform/user/Dialogs.h"
#include "platform/controls/Controls.h"
#include "platform/user/MessageBox.h"
#include "platform/kernel/Language.h"
#include "platform/kernel/Libraries.h"
#include "platform/user/CopyIcon.h"
#include "platform/controls/Menu.h"
#include "platform/shell/Shell.h"
#include "platform/shell/Registry.h"
