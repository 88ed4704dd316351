/*
 * Tests a handle by asking for its picture at the system icon size, and returns that same handle.
 */
#include "platform/user/CopyIcon.h"

#include "platform/Windows.h"
#include "platform/user/Images.h"

#ifndef ERROR_INVALID_CURSOR_HANDLE
#define ERROR_INVALID_CURSOR_HANDLE 1402
#endif

HICON CopyIcon(HICON icon)
{
    if (!icon || platform::IconImage(icon, GetSystemMetrics(SM_CXICON)).isNull()) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return nullptr;
    }
    return icon;
}
