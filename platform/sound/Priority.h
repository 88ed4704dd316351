// A scheduling priority for the sound thread, as a desktop grants it to a
// program without privileges.
#pragma once

#include <sys/types.h>

namespace platform {

// Raises a thread of this process (0: the calling one): with `realtime`, to
// round-robin real time where the process may set it itself (RLIMIT_RTPRIO,
// or the capability), else through RealtimeKit (org.freedesktop.RealtimeKit1
// on the system bus), else through the desktop portal's Realtime interface
// on the session bus; where all of them refuse, or without `realtime`, to a
// raised nice level the same three ways. A thread that gets nothing stays as
// it is. Gives what it got: "realtime", "high" or "none". For real time it
// sets RLIMIT_RTTIME (RealtimeKit asks for it), and past its soft limit the
// thread goes back to the normal policy instead of the process ending.
const char* RaiseThreadPriority(pid_t thread, bool realtime);

}  // namespace platform
