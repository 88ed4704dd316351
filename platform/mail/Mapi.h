// Simple MAPI: the records, flags and results of MAPISendMail, the one entry
// of the built-in library "MAPI32.DLL". The library loads only when a
// sendmail-compatible mail program is there (see MailProgramPath), so a
// machine without one has no mail system.
//
// What the provider does with a message: it builds a MIME mail (the note
// text as a UTF-8 text part, every attachment as a base64 part under its
// display name) and hands it on standard input to the mail program, started
// without a shell as "<program> -t -oi". The mail goes out under the
// identity the program has for the user: the program writes the From
// field, and the originator record (which a caller may fill) is not handed
// on, since a name beside the user's own address, least of all another
// address, reads as a forged sender. Recipients travel in the To, Cc and
// Bcc header fields only, never on the command line. A recipient must be
// one address ("local@domain" or "Name <local@domain>", the address at most
// 254 characters); a recipient, subject or file name with a line break or
// another control character is refused, so nothing in the message can add
// a header field or a recipient. Texts are UTF-8: one that is not (a
// subject, a name, a file name, the note text) is refused rather than sent
// under a character set guessed for it. Header fields are folded into lines
// of at most 76 characters (only an address longer than a line stays whole).
// Attachments must be regular files (a symbolic link to one will do), which
// together may have at most the size limit; they are read piece by piece as
// the program takes the mail, and one that changes its size meanwhile stops
// the program before its input ends, so that it sends nothing.
// The program's exit status decides the result; one that has not ended
// within the time limit is stopped and counts as a failure.
#pragma once

#include <string>

#include "platform/Windows.h"

typedef ULONG FLAGS;
typedef ULONG_PTR LHANDLE;
typedef LHANDLE* LPLHANDLE;

// Recipient classes
#define MAPI_ORIG 0
#define MAPI_TO 1
#define MAPI_CC 2
#define MAPI_BCC 3

// Flags of MAPISendMail
#define MAPI_LOGON_UI 0x00000001
#define MAPI_NEW_SESSION 0x00000002
#define MAPI_DIALOG 0x00000008

// Flags of a message
#define MAPI_UNREAD 0x00000001
#define MAPI_RECEIPT_REQUESTED 0x00000002
#define MAPI_SENT 0x00000004

// Flags of an attachment
#define MAPI_OLE 0x00000001
#define MAPI_OLE_STATIC 0x00000002

// Results
#define SUCCESS_SUCCESS 0
#define MAPI_USER_ABORT 1
#define MAPI_E_USER_ABORT MAPI_USER_ABORT
#define MAPI_E_FAILURE 2
#define MAPI_E_LOGIN_FAILURE 3
#define MAPI_E_LOGON_FAILURE MAPI_E_LOGIN_FAILURE
#define MAPI_E_DISK_FULL 4
#define MAPI_E_INSUFFICIENT_MEMORY 5
#define MAPI_E_ACCESS_DENIED 6
#define MAPI_E_TOO_MANY_SESSIONS 8
#define MAPI_E_TOO_MANY_FILES 9
#define MAPI_E_TOO_MANY_RECIPIENTS 10
#define MAPI_E_ATTACHMENT_NOT_FOUND 11
#define MAPI_E_ATTACHMENT_OPEN_FAILURE 12
#define MAPI_E_ATTACHMENT_WRITE_FAILURE 13
#define MAPI_E_UNKNOWN_RECIPIENT 14
#define MAPI_E_BAD_RECIPTYPE 15
#define MAPI_E_NO_MESSAGES 16
#define MAPI_E_INVALID_MESSAGE 17
#define MAPI_E_TEXT_TOO_LARGE 18
#define MAPI_E_INVALID_SESSION 19
#define MAPI_E_TYPE_NOT_SUPPORTED 20
#define MAPI_E_AMBIGUOUS_RECIPIENT 21
#define MAPI_E_AMBIG_RECIP MAPI_E_AMBIGUOUS_RECIPIENT
#define MAPI_E_MESSAGE_IN_USE 22
#define MAPI_E_NETWORK_FAILURE 23
#define MAPI_E_INVALID_EDITFIELDS 24
#define MAPI_E_INVALID_RECIPS 25
#define MAPI_E_NOT_SUPPORTED 26
#define MAPI_E_UNICODE_NOT_SUPPORTED 27
#define MAPI_E_ATTACHMENT_TOO_LARGE 28

typedef struct {
    ULONG ulReserved;
    ULONG ulRecipClass;  // MAPI_ORIG, MAPI_TO, MAPI_CC, MAPI_BCC
    LPSTR lpszName;
    LPSTR lpszAddress;  // null: the name is the address
    ULONG ulEIDSize;
    LPVOID lpEntryID;
} MapiRecipDesc, *lpMapiRecipDesc;

typedef struct {
    ULONG ulReserved;
    ULONG flFlags;
    ULONG nPosition;  // the character of the note text it stands for, or (ULONG)-1
    LPSTR lpszPathName;
    LPSTR lpszFileName;  // the name the recipient sees; null: the path's last part
    LPVOID lpFileType;
} MapiFileDesc, *lpMapiFileDesc;

typedef struct {
    ULONG ulReserved;
    LPSTR lpszSubject;
    LPSTR lpszNoteText;
    LPSTR lpszMessageType;
    LPSTR lpszDateReceived;
    LPSTR lpszConversationID;
    FLAGS flFlags;
    lpMapiRecipDesc lpOriginator;
    ULONG nRecipCount;
    lpMapiRecipDesc lpRecips;
    ULONG nFileCount;
    lpMapiFileDesc lpFiles;
} MapiMessage, *lpMapiMessage;

// The library exports it; callers reach it through LoadLibraryA("MAPI32.DLL")
// and GetProcAddress. session must be 0 (there are no logon sessions), and
// MAPI_DIALOG is not supported: the provider has no compose window of its
// own. uiParam is not used.
ULONG MAPISendMail(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message, FLAGS flags, ULONG reserved);
typedef ULONG (*LPMAPISENDMAIL)(LHANDLE, ULONG_PTR, lpMapiMessage, FLAGS, ULONG);

namespace platform::mail {

// The application's settings (section "Mail") that choose the program:
// "Program", an absolute path; when it is not set, /usr/sbin/sendmail, then
// /usr/lib/sendmail. "TimeLimit", whole seconds the program may take
// (default 60). "SizeLimit", the whole megabytes (of 1024 x 1024 bytes) the
// attached files may have together (default 64, room for the game as it is
// built with its debug information; at most 4096): larger ones are refused
// with MAPI_E_ATTACHMENT_TOO_LARGE before the program starts.
constexpr const char* kSettingsSection = "Mail";
constexpr const char* kProgramEntry = "Program";
constexpr const char* kTimeLimitEntry = "TimeLimit";
constexpr int kDefaultTimeLimitSeconds = 60;
constexpr const char* kSizeLimitEntry = "SizeLimit";
constexpr int kDefaultSizeLimitMegabytes = 64;

// The mail program that MAPISendMail starts: the setting's path (which must
// be absolute) or the first default, when it names an executable file;
// empty when there is none, and then no mail system exists.
std::string MailProgramPath();

}  // namespace platform::mail
