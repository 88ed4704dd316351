// Hands one mail (subject, text, recipients, attachments and the sender's
// name) to the user's mail system through Simple MAPI. "MAPI32.DLL" is
// loaded by each mailer and freed again when it goes.
#pragma once

#include "platform/Afx.h"
#include "platform/mail/Mapi.h"

// Error codes of CSimpleMapi
#define SIMPLEMAPI_ERROR_NONE 0
#define SIMPLEMAPI_ERROR_LOAD 1       // "MAPI32.DLL" did not load
#define SIMPLEMAPI_ERROR_ENTRY 2      // it has no "MAPISendMail"
#define SIMPLEMAPI_ERROR_RECIPIENT 3  // no memory for a recipient
#define SIMPLEMAPI_ERROR_ATTACHMENT 5 // no memory for an attachment

// Whether the system has a mail system at all; asked once per process.
BOOL IsMapiInstalled();

class CSimpleMapi {
public:
    CSimpleMapi();
    ~CSimpleMapi();
    CSimpleMapi(const CSimpleMapi&) = delete;
    CSimpleMapi& operator=(const CSimpleMapi&) = delete;

    // The error code, which is reset to 0.
    int TakeError();
    BOOL AddRecipient(LPCSTR lpszName);
    // lpszDisplayName may be NULL.
    BOOL AddAttachment(LPCSTR lpszPath, LPCSTR lpszDisplayName);
    // Sends once; flFlags are added to MAPI_LOGON_UI.
    BOOL Send(FLAGS flFlags);

    // The caller sets m_message.lpszSubject and m_originator.lpszName (both
    // texts stay valid until Send returns) and m_strBody.
    MapiMessage m_message;
    MapiRecipDesc m_originator;
    int m_nError;
    CString m_strBody;
    LPMAPISENDMAIL m_pfnSendMail;

private:
    void ReleaseCopies();
};
