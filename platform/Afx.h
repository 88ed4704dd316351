// The application framework subset of the game: include this one header.
#pragma once

#include "platform/Windows.h"
#include "platform/AfxGdi.h"

#if __has_include("platform/AfxString.h")
#include "platform/AfxString.h"
#endif
#if __has_include("platform/AfxWnd.h")
#include "platform/AfxWnd.h"
#endif
#if __has_include("platform/AfxDialog.h")
#include "platform/AfxDialog.h"
#endif
#if __has_include("platform/AfxControls.h")
#include "platform/AfxControls.h"
#endif
#if __has_include("platform/AfxApp.h")
#include "platform/AfxApp.h"
#endif
