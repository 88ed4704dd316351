// Finding a file by name on a search path (SearchPathA).
#pragma once

#include "platform/Windows.h"

// Looks for fileName (extension appended when the name has none) in the
// directories of path, separated by ";", or, when path is null, where the
// system looks for programs and libraries: the built-in libraries (which the
// layer places in /usr/lib, and which are found only while they would load),
// the executable's directory, the current directory, then the directories
// of PATH. A name with a slash is looked up as it stands. On success the
// full path's length without terminator, and the path in buffer when it
// fits (else the size it needs, terminator included, and nothing written);
// filePart, when given, points at the name within buffer. 0 with
// ERROR_FILE_NOT_FOUND when there is no such file.
DWORD SearchPathA(LPCSTR path, LPCSTR fileName, LPCSTR extension, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
