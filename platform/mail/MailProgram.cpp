#include "platform/mail/MailProgram.h"

#include "platform/shell/Spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace platform::mail {

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

enum class Written { All, ReaderGone, TimeUp };

// Writes all of piece unless the reader goes away or the time is up.
Written WriteAll(int fd, const std::string& piece, Clock::time_point deadline)
{
    size_t written = 0;
    while (written < piece.size()) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = poll(&p, 1, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return Written::TimeUp;
        if (ready < 0) return Written::ReaderGone;
        const ssize_t n = write(fd, piece.data() + written, piece.size() - written);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return Written::ReaderGone;  // EPIPE: the program closed its input
        }
        written += static_cast<size_t>(n);
    }
    return Written::All;
}

// A write to a pipe whose reader is gone raises SIGPIPE, whose default
// ends the process. It is blocked for the write, and one it raised is taken
// off the thread before the mask returns.
class SigpipeGuard {
public:
    SigpipeGuard()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    ~SigpipeGuard()
    {
        if (!m_wasPending) {
            const timespec now{0, 0};
            while (sigtimedwait(&m_pipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_wasPending = false;
};

// Asks done() every few milliseconds until it says yes or the deadline passes.
template <typename Done>
bool PollUntil(Clock::time_point deadline, Done done)
{
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

bool WaitUntil(pid_t pid, Clock::time_point deadline, int* status)
{
    return PollUntil(deadline, [pid, status]() {
        const pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) {
            *status = -1;  // reaped elsewhere: nothing is known of how it ended
            return true;
        }
        return false;
    });
}

// Whether the program has ended, seen without reaping it: while it is not
// reaped, its group id cannot pass to another process.
bool EndedUnreaped(pid_t pid, Clock::time_point deadline, bool* reapedElsewhere)
{
    return PollUntil(deadline, [pid, reapedElsewhere]() {
        siginfo_t info{};
        const int r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r == 0 && info.si_pid == pid) return true;
        if (r < 0 && errno != EINTR) {
            *reapedElsewhere = true;
            return true;
        }
        return false;
    });
}

// The program leads its own process group: the group goes, helpers too,
// also those that outlive the program or ignore the polite request.
void Stop(pid_t pid)
{
    kill(-pid, SIGTERM);
    bool reapedElsewhere = false;
    EndedUnreaped(pid, Clock::now() + std::chrono::seconds(2), &reapedElsewhere);
    if (reapedElsewhere) return;
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

ULONG RunMailProgram(const std::string& program, const std::vector<std::string>& arguments, MailInput& input,
                     int timeLimitMs)
{
    if (program.empty() || program.front() != '/') return MAPI_E_FAILURE;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return MAPI_E_FAILURE;

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    platform::spawn::SetCleanChild(&attributes);

    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (error != 0) {
        close(fds[1]);
        return MAPI_E_FAILURE;
    }

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs);
    Written written = Written::All;
    ULONG inputFailure = SUCCESS_SUCCESS;
    {
        SigpipeGuard guard;
        fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
        std::string piece;
        while (written == Written::All && input.Next(&piece)) written = WriteAll(fds[1], piece, deadline);
        if (written == Written::All) inputFailure = input.Failure();
        // The end of its input would tell the program that the mail is
        // whole: one that has not got it all goes first.
        if (written == Written::TimeUp || inputFailure != SUCCESS_SUCCESS) Stop(pid);
        close(fds[1]);
    }
    if (inputFailure != SUCCESS_SUCCESS) return inputFailure;
    if (written == Written::TimeUp) return MAPI_E_FAILURE;
    int status = 0;
    if (!WaitUntil(pid, deadline, &status)) {
        Stop(pid);
        return MAPI_E_FAILURE;
    }
    const bool exitedWell = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return written == Written::All && exitedWell ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}

}  // namespace platform::mail
