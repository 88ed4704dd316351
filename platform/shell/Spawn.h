// Starting programs without a shell, for the shell's open command and
// WinExec.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::spawn {

// Fills freshly initialised attributes for a child that owes the game
// nothing: a session of its own, no blocked signals, and the signals that the
// game ignores or handles back at their defaults.
void SetCleanChild(posix_spawnattr_t* attributes);

// Starts words[0] (searched on PATH when it holds no slash) with the other
// words as its arguments, in a session of its own, its input from /dev/null
// and the signals that the game ignores back at their defaults; directory,
// when not null, becomes its working directory. 0 with *pid set, or the
// errno of the failure.
int Start(const std::vector<std::string>& words, const char* directory, pid_t* pid);

// Waits at most milliseconds for the child to end: true with its wait status
// when it ended; otherwise false, and the child is reaped in the background
// whenever it ends.
bool WaitBriefly(pid_t pid, int milliseconds, int* status);

// Like WaitBriefly, but on the thread of the application's event loop the
// wait runs a nested loop: windows keep painting and answering input, and
// timers keep firing, while the child has not ended. Elsewhere, or once the
// application quits, it waits like WaitBriefly.
bool WaitHandlingEvents(pid_t pid, int milliseconds, int* status);

// The child is no longer waited for: it is reaped in the background.
void Release(pid_t pid);

}  // namespace platform::spawn
