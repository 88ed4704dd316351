// Message boxes and the message beep.
#pragma once

#include "platform/user/User.h"

// Buttons
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_TYPEMASK 0x0000000FL

// Icons
#define MB_ICONHAND 0x00000010L
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0L

// Default button and modality
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFMASK 0x00000F00L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L

// Shows the box modally; the owner's top-level window is disabled
// meanwhile. Returns the id of the button chosen (IDOK, IDCANCEL, IDYES,
// ...); Esc and the close box answer Cancel, or No in a Yes/No box.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Sounds the system's alert for that kind of box (MB_ICONWARNING, ...) or
// the simple beep (0xFFFFFFFF).
BOOL MessageBeep(UINT type);

namespace platform {

// The Qt object name of every message box, so that tests find the boxes.
extern const char* const kMessageBoxObjectName;

// The texts the system itself gives (the buttons of a message box, the
// menus of edit fields) follow the language of the messages' locale, from
// Qt's own catalogues; called before such texts are made.
void LoadSystemTexts();

// How many message beeps the process has sounded, and the type of the last.
int MessageBeepCount();
UINT LastMessageBeepType();

}  // namespace platform
