/*
 * Opens a URL through the shell and, if that fails, through the command registered for .htm files.
 * Results above 32 mean success; a lower one can go to ReportUrlError, which turns it into a
 * message box. The registry reader behind the fallback and a lookup from the user's Windows
 * language to a small program code are here too.
 */
#include "ui/UrlOpener.h"

#include <cstdio>
#include <cstring>

#include "platform/Afx.h"

namespace {

const int kValueSize = MAX_PATH;
// Room for two values: a class name of at most 259 characters plus the 19 of the key suffix makes
// 278, well under 520.
const int kCommandSize = 2 * MAX_PATH;

struct UrlError {
    int code;
    const char* text;
};

const UrlError kUrlErrors[] = {
    {0, "The operating system is out\nof memory or resources."},
    {SE_ERR_FNF, "The specified file was not found."},
    {SE_ERR_PNF, "The specified path was not found."},
    {SE_ERR_ACCESSDENIED, "The operating system denied\naccess to the specified file."},
    {SE_ERR_OOM, "There was not enough memory to complete the operation."},
    {ERROR_BAD_FORMAT, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
    {SE_ERR_SHARE, "A sharing violation occurred. "},
    {SE_ERR_ASSOCINCOMPLETE, "The filename association is\nincomplete or invalid."},
    {SE_ERR_DDETIMEOUT, "The DDE transaction could not\nbe completed because the request timed out."},
    {SE_ERR_DDEFAIL, "The DDE transaction failed."},
    {SE_ERR_DDEBUSY,
     "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
    {SE_ERR_NOASSOC, "There is no application associated\nwith the given filename extension."},
    {SE_ERR_DLLNOTFOUND, "The specified dynamic-link library was not found."},
};

struct LanguageCode {
    LANGID id;
    int code;
};

// Matched on the whole LANGID, so each regional variant needs its own entry.
const LanguageCode kLanguageCodes[] = {
    {0x0407, 1}, {0x0807, 1}, {0x0C07, 1}, {0x1007, 1}, {0x1407, 1},
    {0x040C, 3}, {0x080C, 3}, {0x0C0C, 3}, {0x100C, 3}, {0x140C, 3}, {0x180C, 3},
    {0x0410, 4}, {0x0810, 4},
    {0x0405, 5},
    {0x040A, 6}, {0x080A, 6}, {0x0C0A, 6}, {0x100A, 6}, {0x140A, 6}, {0x180A, 6}, {0x1C0A, 6},
    {0x200A, 6}, {0x240A, 6}, {0x280A, 6}, {0x2C0A, 6}, {0x300A, 6}, {0x340A, 6}, {0x380A, 6},
    {0x3C0A, 6}, {0x400A, 6}, {0x440A, 6}, {0x480A, 6}, {0x4C0A, 6}, {0x500A, 6},
    {0x0416, 7}, {0x0816, 7},
    {0x0415, 8},
    {0x040E, 9},
    {0x0413, 10}, {0x0813, 10},
    {0x0406, 11},
};

// The URL goes to the fallback's command line unquoted, so it must be one
// word there that no program takes for an option. A URL holds no blanks or
// quotation marks and begins with its scheme, never with a dash.
bool IsOneSafeWord(LPCSTR url)
{
    if (!url || !*url || *url == '-') return false;
    return std::strpbrk(url, " \t\n\"") == nullptr;
}

}  // namespace

int OpenUrl(LPCSTR url, int showCommand)
{
    const int shellResult =
        static_cast<int>(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", url, nullptr, nullptr, showCommand)));
    if (shellResult > 32) return shellResult;
    // From here on, each early exit returns the shell's own code, so the user is told about the
    // first failure.
    if (!IsOneSafeWord(url)) return shellResult;

    char className[kValueSize];
    if (ReadDefaultValue(HKEY_CLASSES_ROOT, ".htm", className) != ERROR_SUCCESS) return shellResult;
    char commandKey[kCommandSize];
    // snprintf returns the length it needed, so a result that reaches the buffer size means the
    // key was cut short.
    if (std::snprintf(commandKey, sizeof(commandKey), "%s\\shell\\open\\command", className) >=
        static_cast<int>(sizeof(commandKey)))
        return shellResult;
    char command[kValueSize];
    if (ReadDefaultValue(HKEY_CLASSES_ROOT, commandKey, command) != ERROR_SUCCESS) return shellResult;

    // The browser's own arguments before the placeholder stay, what follows
    // it goes; the URL takes the placeholder's place.
    char* cut = std::strstr(command, "\"%1\"");
    // The quoted form is tried first so that its opening quotation mark goes too: app.exe "%1" -x
    // becomes app.exe, a blank and the URL. Without a placeholder the URL is simply appended.
    if (!cut) cut = std::strstr(command, "%1");
    if (cut) *cut = '\0';

    char line[kCommandSize];
    // A command that leaves no room for the URL cannot be used: the shell's
    // failure stands.
    if (std::snprintf(line, sizeof(line), "%s %s", command, url) >= static_cast<int>(sizeof(line))) return shellResult;
    // WinExec reports failure with small codes as well, such as 2 for a missing file, so the same
    // message table serves both routes.
    return static_cast<int>(WinExec(line, static_cast<UINT>(showCommand)));
}

void ReportUrlError(int code)
{
    // Declared outside the if block because text may still point here when the message is built.
    char unknown[64];
    const char* text = nullptr;
    for (const UrlError& e : kUrlErrors)
        if (e.code == code) text = e.text;
    if (!text) {
        std::snprintf(unknown, sizeof(unknown), "Unknown Error (%d) occurred.", code);
        text = unknown;
    }
    CString message("Can't open link:\n\n");
    message += text;
    AfxMessageBox(message, MB_ICONWARNING);
}

// Copies the key's default value to value, which must hold kValueSize characters since the copy is
// given no length. On failure value is left untouched and the registry's error code is returned.
long ReadDefaultValue(HKEY root, LPCSTR subKey, LPSTR value)
{
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExA(root, subKey, 0, KEY_QUERY_VALUE, &key);
    if (opened != ERROR_SUCCESS) return opened;
    char data[kValueSize];
    LONG size = kValueSize;
    const LONG read = RegQueryValueA(key, nullptr, data, &size);
    if (read == ERROR_SUCCESS) std::strcpy(value, data);
    RegCloseKey(key);
    return read;
}

// Gives 1 for 0x0807, which is listed, and 2 for 0x0409 or any other identifier that is not.
int GetLanguageCode()
{
    const LANGID id = GetUserDefaultLangID();
    for (const LanguageCode& l : kLanguageCodes)
        if (l.id == id) return l.code;
    return 2;
}
