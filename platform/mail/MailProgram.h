// Handing a mail to a sendmail-compatible program on its standard input.
#pragma once

#include <string>
#include <vector>

#include "platform/mail/Mapi.h"

namespace platform::mail {

// Starts program (an absolute path, no shell) with arguments, in a session
// of its own, writes input to its standard input and waits for it to end.
// SUCCESS_SUCCESS when it took the whole input and exited with 0;
// MAPI_E_FAILURE when it could not start, stopped reading before the end
// (which raises no SIGPIPE in the game), exited otherwise, or did not end
// within timeLimitMs, in which case it and its children are stopped.
ULONG RunMailProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
                     int timeLimitMs);

}  // namespace platform::mail
