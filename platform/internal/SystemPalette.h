// The system colours as a Qt palette, for what Qt draws in the dialogs
// (buttons, check boxes, radio buttons, message boxes), so that it shows
// the colours the controls drawn with GDI take from GetSysColor.
#pragma once

#include <QPalette>

namespace platform {

QPalette SystemPalette();

}  // namespace platform
