// ShellExecuteA through xdg-open and WinExec, both without a shell.
#include "platform/shell/Shell.h"

#include <errno.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/Windows.h"
#include "platform/shell/Spawn.h"
#include "platform/shell/Xdg.h"

namespace {

// What a result greater than 32 carries here: only that the launch worked.
constexpr INT_PTR kLaunched = 42;

// On a plain X desktop xdg-open runs the application in the foreground and
// ends only with it; a failure to launch shows within this time. The wait
// handles events, so the windows keep answering meanwhile.
constexpr int kLaunchWaitMs = 2000;

HINSTANCE Result(INT_PTR code)
{
    return reinterpret_cast<HINSTANCE>(code);
}

bool IsDirectory(const char* path)
{
    struct stat info {};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// xdg-open's exit status as the shell's result.
INT_PTR ShellResultOfExit(int status)
{
    if (!WIFEXITED(status)) return SE_ERR_ASSOCINCOMPLETE;
    switch (WEXITSTATUS(status)) {
    case 0: return kLaunched;
    case 1:  // a syntax error: the name began with a dash
    case 2: return SE_ERR_FNF;
    case 3: return SE_ERR_NOASSOC;  // no method available for it
    case 5: return SE_ERR_ACCESSDENIED;
    default: return SE_ERR_ASSOCINCOMPLETE;  // 4: the application failed
    }
}

std::string g_lastWinExec;

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR directory, INT)
{
    if (verb && *verb && strcasecmp(verb, "open") != 0) return Result(SE_ERR_NOASSOC);
    if (!file || !*file) return Result(SE_ERR_FNF);
    // A name that begins with a dash would reach xdg-open as an option.
    if (*file == '-') return Result(SE_ERR_FNF);
    const char* workDir = directory && *directory ? directory : nullptr;
    if (workDir && !IsDirectory(workDir)) return Result(SE_ERR_PNF);

    pid_t pid = 0;
    const int error = platform::spawn::Start({"xdg-open", file}, workDir, &pid);
    switch (error) {
    case 0: break;
    case ENOENT: return Result(SE_ERR_NOASSOC);
    case EACCES:
    case EPERM: return Result(SE_ERR_ACCESSDENIED);
    case ENOMEM:
    case EAGAIN: return Result(0);
    default: return Result(SE_ERR_NOASSOC);
    }
    int status = 0;
    if (!platform::spawn::WaitHandlingEvents(pid, kLaunchWaitMs, &status)) return Result(kLaunched);
    return Result(ShellResultOfExit(status));
}

UINT WinExec(LPCSTR commandLine, UINT)
{
    g_lastWinExec = commandLine ? commandLine : "";
    const std::vector<std::string> words = platform::xdg::SplitCommandLine(g_lastWinExec);
    if (words.empty()) return ERROR_FILE_NOT_FOUND;
    pid_t pid = 0;
    const int error = platform::spawn::Start(words, nullptr, &pid);
    if (error == 0) {
        platform::spawn::Release(pid);
        return 33;
    }
    const std::string& program = words[0];
    switch (error) {
    case ENOENT: {
        const size_t slash = program.rfind('/');
        if (slash != std::string::npos && slash > 0 && !IsDirectory(program.substr(0, slash).c_str()))
            return ERROR_PATH_NOT_FOUND;
        return ERROR_FILE_NOT_FOUND;
    }
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC:
    case ELIBBAD: return ERROR_BAD_FORMAT;
    default: return 0;
    }
}

namespace platform {

const char* LastWinExecCommandLine()
{
    return g_lastWinExec.c_str();
}

}  // namespace platform
