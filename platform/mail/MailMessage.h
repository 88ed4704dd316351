// Turning a Simple MAPI message into the text of a MIME mail for a
// sendmail-compatible program, with every field that a person typed checked
// and encoded so that it stays inside its own header field.
#pragma once

#include <string>
#include <string_view>

#include "platform/mail/Mapi.h"

namespace platform::mail {

struct ComposedMail {
    std::string text;        // header and body, lines ending in a line feed
    std::string senderName;  // the originator's name as a phrase, or empty
};

// SUCCESS_SUCCESS with the mail, or why it cannot be sent:
// MAPI_E_UNKNOWN_RECIPIENT for a recipient that is not one address,
// MAPI_E_BAD_RECIPTYPE for a class other than To, Cc and Bcc,
// MAPI_E_INVALID_RECIPS when there is no recipient,
// MAPI_E_ATTACHMENT_NOT_FOUND or MAPI_E_ATTACHMENT_OPEN_FAILURE for a file
// that cannot be read, MAPI_E_FAILURE for a subject or a name with a control
// character. boundary separates the parts; it must begin with "=_", which no
// encoded part contains.
ULONG ComposeMail(const MapiMessage& message, const std::string& boundary, ComposedMail* mail);

// The pieces, for their own use and for tests.
bool HasControlCharacter(std::string_view text);
// One mailbox, "local@domain" or "Name <local@domain>" with blanks around;
// false for anything else.
bool ParseMailbox(std::string_view text, std::string* displayName, std::string* address);

}  // namespace platform::mail
