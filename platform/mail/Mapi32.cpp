// The built-in "MAPI32.DLL": MAPISendMail on a sendmail-compatible program,
// loadable only while that program is there, and the system's "MAPI" entry
// of section "MAIL", which answers the same question.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <iomanip>
#include <random>
#include <sstream>

#include "platform/Afx.h"
#include "platform/kernel/Libraries.h"
#include "platform/kernel/SystemProfile.h"
#include "platform/mail/MailMessage.h"
#include "platform/mail/MailProgram.h"
#include "platform/mail/Mapi.h"

namespace platform::mail {

namespace {

constexpr const char* kDefaultPrograms[] = {"/usr/sbin/sendmail", "/usr/lib/sendmail"};
constexpr int kLongestTimeLimitSeconds = 3600;
constexpr int kLargestSizeLimitMegabytes = 4096;

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && path.front() == '/' && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

int TimeLimitMilliseconds()
{
    int seconds = kDefaultTimeLimitSeconds;
    if (CWinApp* app = AfxGetApp())
        seconds = static_cast<int>(app->GetProfileInt(kSettingsSection, kTimeLimitEntry, kDefaultTimeLimitSeconds));
    if (seconds <= 0) seconds = kDefaultTimeLimitSeconds;
    if (seconds > kLongestTimeLimitSeconds) seconds = kLongestTimeLimitSeconds;
    return seconds * 1000;
}

uint64_t AttachmentLimitBytes()
{
    int megabytes = kDefaultSizeLimitMegabytes;
    if (CWinApp* app = AfxGetApp())
        megabytes = static_cast<int>(app->GetProfileInt(kSettingsSection, kSizeLimitEntry, kDefaultSizeLimitMegabytes));
    if (megabytes <= 0) megabytes = kDefaultSizeLimitMegabytes;
    if (megabytes > kLargestSizeLimitMegabytes) megabytes = kLargestSizeLimitMegabytes;
    return static_cast<uint64_t>(megabytes) * 1024 * 1024;
}

std::string NewBoundary()
{
    std::random_device random;
    std::ostringstream out;
    out << "=_quorvel_" << std::hex << std::setfill('0');
    for (int i = 0; i < 4; ++i) out << std::setw(8) << random();
    return out.str();
}

bool MailSystemPresent()
{
    return !MailProgramPath().empty();
}

int MapiEntry()
{
    return MailSystemPresent() ? 1 : 0;
}

FARPROC AsProc(ULONG (*entry)(LHANDLE, ULONG_PTR, lpMapiMessage, FLAGS, ULONG))
{
    // Through the one function type that converts to every other without a
    // warning; the caller converts back before calling.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(entry));
}

struct Registration {
    Registration()
    {
        static const platform::LibraryExport exports[] = {{"MAPISendMail", AsProc(&MAPISendMail)}};
        platform::RegisterLibrary("MAPI32.DLL", exports, 1, &MailSystemPresent);
        platform::RegisterSystemProfileInt("MAIL", "MAPI", &MapiEntry);
    }
} const kRegistration;

}  // namespace

std::string MailProgramPath()
{
    CString configured;
    if (CWinApp* app = AfxGetApp()) configured = app->GetProfileString(kSettingsSection, kProgramEntry, "");
    // A program the user chose is the only one: another one in its place
    // might send through an account they did not mean.
    if (!configured.IsEmpty()) return IsExecutableFile(configured.Str()) ? configured.Str() : std::string();
    for (const char* path : kDefaultPrograms)
        if (IsExecutableFile(path)) return path;
    return std::string();
}

}  // namespace platform::mail

ULONG MAPISendMail(LHANDLE session, ULONG_PTR, lpMapiMessage message, FLAGS flags, ULONG)
{
    using namespace platform::mail;
    if (session != 0) return MAPI_E_INVALID_SESSION;
    if (flags & MAPI_DIALOG) return MAPI_E_NOT_SUPPORTED;
    if (!message) return MAPI_E_FAILURE;
    const std::string program = MailProgramPath();
    if (program.empty()) return MAPI_E_FAILURE;

    ComposedMail mail;
    if (const ULONG result = ComposeMail(*message, NewBoundary(), AttachmentLimitBytes(), &mail);
        result != SUCCESS_SUCCESS)
        return result;
    // The mail goes out as the player's: the mail program puts in the
    // sender it knows, and nothing names another one.
    return RunMailProgram(program, {"-t", "-oi"}, mail, TimeLimitMilliseconds());
}
