// Turning a Simple MAPI message into the text of a MIME mail for a
// sendmail-compatible program, with every field that a person typed checked
// and encoded so that it stays inside its own header field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mail/Mapi.h"
#include "platform/mail/MailProgram.h"

namespace platform::mail {

// The mail, header and body, lines ending in a line feed. The attached
// files are open and read only as the mail program takes them, a bounded
// piece at a time; each must still have the size it had when it was opened.
class ComposedMail final : public MailInput {
public:
    ComposedMail() = default;
    ~ComposedMail() override;
    ComposedMail(const ComposedMail&) = delete;
    ComposedMail& operator=(const ComposedMail&) = delete;

    void AddText(std::string_view text);
    // The file, which it now owns, as base64 lines.
    void AddFile(int fd, uint64_t size);

    bool Next(std::string* piece) override;
    // MAPI_E_ATTACHMENT_OPEN_FAILURE when a file could not be read or did
    // not end where it should.
    ULONG Failure() const override { return m_failure; }

private:
    struct Piece {
        std::string text;  // when fd < 0
        int fd = -1;
        uint64_t size = 0;
    };
    bool Fail();

    std::vector<Piece> m_pieces;
    size_t m_next = 0;
    uint64_t m_read = 0;  // of the file of m_pieces[m_next]
    ULONG m_failure = SUCCESS_SUCCESS;
};

// SUCCESS_SUCCESS with the mail, or why it cannot be sent:
// MAPI_E_UNKNOWN_RECIPIENT for a recipient that is not one address,
// MAPI_E_BAD_RECIPTYPE for a class other than To, Cc and Bcc,
// MAPI_E_INVALID_RECIPS when there is no recipient,
// MAPI_E_ATTACHMENT_NOT_FOUND or MAPI_E_ATTACHMENT_OPEN_FAILURE for a file
// that is not there or not a regular file that can be read,
// MAPI_E_ATTACHMENT_TOO_LARGE when the files together have more than
// attachmentLimit bytes, MAPI_E_FAILURE for a subject, text or file name
// that is not UTF-8 or (but for the text) has a control character. The
// originator is not looked at: the mail program names the sender. boundary
// separates the parts; it must begin with "=_", which no encoded part
// contains.
ULONG ComposeMail(const MapiMessage& message, const std::string& boundary, uint64_t attachmentLimit,
                  ComposedMail* mail);

// One mailbox, "local@domain" or "Name <local@domain>" with blanks around;
// false for anything else.
bool ParseMailbox(std::string_view text, std::string* displayName, std::string* address);

}  // namespace platform::mail
