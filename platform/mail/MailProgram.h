// Handing a mail to a sendmail-compatible program on its standard input.
#pragma once

#include <string>
#include <vector>

#include "platform/mail/Mapi.h"

namespace platform::mail {

// What the program reads, made a piece at a time so that a large input
// never sits whole in memory.
class MailInput {
public:
    virtual ~MailInput() = default;
    // Replaces *piece with the next piece; false at the end, or when the
    // rest cannot be made, which Failure then says.
    virtual bool Next(std::string* piece) = 0;
    // SUCCESS_SUCCESS, or why the input could not be made whole.
    virtual ULONG Failure() const = 0;
};

// Starts program (an absolute path, no shell) with arguments, in a session
// of its own, writes input to its standard input and waits for it to end.
// SUCCESS_SUCCESS when it took the whole input and exited with 0;
// MAPI_E_FAILURE when it could not start, stopped reading before the end
// (which raises no SIGPIPE in the game), exited otherwise, or did not end
// within timeLimitMs; input's failure when the input could not be made
// whole. A program whose input is not whole is stopped, with its children,
// before its input ends, so that it never takes a part for the mail.
ULONG RunMailProgram(const std::string& program, const std::vector<std::string>& arguments, MailInput& input,
                     int timeLimitMs);

}  // namespace platform::mail
