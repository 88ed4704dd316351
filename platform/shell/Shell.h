// The shell's open command and the starting of programs: ShellExecuteA hands
// a file or URL to xdg-open, WinExec starts a command line. Neither goes
// through a shell: the file and the words of the command line reach the
// started program as arguments, unchanged.
#pragma once

#include "platform/Windows.h"

// Failure results of ShellExecuteA (0 to 32; greater than 32 is success)
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

// Failure results of WinExec besides ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND and ERROR_ACCESS_DENIED
#ifndef ERROR_BAD_FORMAT
#define ERROR_BAD_FORMAT 11
#endif

// Opens file (a path or a URL) with the desktop's default application through
// xdg-open. Only the "open" verb (or none) exists; parameters are not passed
// on, since an opened document takes none; directory becomes the working
// directory of the launch; the show command is the desktop's to decide.
// xdg-open may stay until the application it started ends, so the launch is
// waited for briefly only (2 s): one still running then counts as success.
// The wait handles the application's events (windows paint and answer input,
// timers fire), as a modal loop does; so the caller's windows may be used
// before this returns.
// Results: greater than 32 on success; SE_ERR_NOASSOC when no application
// is there for it (or xdg-open itself is missing), SE_ERR_FNF for a missing
// file or a name that begins with a dash (an option, not a file),
// SE_ERR_ACCESSDENIED for an unreadable one, SE_ERR_ASSOCINCOMPLETE when the
// application failed, SE_ERR_PNF for a missing directory.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT showCommand);

// Splits the command line into words by the quoting rules of desktop-entry
// Exec lines (blanks separate words; a word in double quotes keeps its
// blanks, and inside the quotes a backslash escapes ", `, $ and \), then
// starts the first word (searched on PATH when it holds no slash) with the
// others as its arguments, detached in a session of its own. Greater than 31
// on success; ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_ACCESS_DENIED, ERROR_BAD_FORMAT, or 0 when the system lacks the
// resources.
UINT WinExec(LPCSTR commandLine, UINT showCommand);

inline HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                              INT showCommand)
{
    return ShellExecuteA(owner, verb, file, parameters, directory, showCommand);
}

namespace platform {

// The command line that the last WinExec call was given, for tests.
const char* LastWinExecCommandLine();

}  // namespace platform
