/*
 * Starts programs directly with posix_spawnp and reaps them with waitpid. Start yields a pid that
 * the caller then passes to just one of WaitBriefly, WaitHandlingEvents or Release, because a
 * child can be reaped only once. Both waits poll without blocking and, when the time is up, hand
 * the pid to Release, whose detached thread blocks until the child ends. WaitHandlingEvents polls
 * from a Qt timer inside a nested event loop, and falls back on WaitBriefly when there is no such
 * loop to run or it was ended from outside.
 */
#include "platform/shell/Spawn.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>

extern char** environ;

namespace platform::spawn {

void SetCleanChild(posix_spawnattr_t* attributes)
{
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // A signal that is ignored stays ignored across exec, so each one has to be named here to get
    // its default action back.
    for (int sig : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(attributes, &none);
    posix_spawnattr_setsigdefault(attributes, &defaults);
    // Without these flags the mask and the default set stored above would have no effect.
    posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

int Start(const std::vector<std::string>& words, const char* directory, pid_t* pid)
{
    if (words.empty() || words[0].empty()) return ENOENT;
    std::vector<char*> argv;
    // The pointers borrow the text of words, which outlives the spawn call; argv must end with a
    // null pointer.
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (directory) posix_spawn_file_actions_addchdir_np(&actions, directory);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    SetCleanChild(&attributes);

    // The failure comes back as the return value, not through errno.
    const int error = posix_spawnp(pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

bool WaitBriefly(pid_t pid, int milliseconds, int* status)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Polled before the deadline is checked, so even a wait of 0 ms notices a child that has
        // already ended.
        const pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) {
            // Reaped by someone else: nothing is known of how it ended.
            *status = 0;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        const timespec pause{0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    Release(pid);
    return false;
}

bool WaitHandlingEvents(pid_t pid, int milliseconds, int* status)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return WaitBriefly(pid, milliseconds, status);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    enum class Outcome { Waiting, Ended, Late } outcome = Outcome::Waiting;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&]() {
        // The timer can fire again while a nested loop holds up the exit. Once the child is
        // reaped, its pid must not be waited for again.
        if (outcome != Outcome::Waiting) return;
        const pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            // Reaped by someone else: nothing is known of how it ended.
            if (done < 0) *status = 0;
            outcome = Outcome::Ended;
        } else if (Clock::now() >= deadline) {
            outcome = Outcome::Late;
        } else {
            return;
        }
        // A loop nested in this one (a menu, a dialog) ends first.
        loop.exit();
    });
    poll.start();
    loop.exec();
    poll.stop();
    switch (outcome) {
    case Outcome::Ended: return true;
    case Outcome::Late: Release(pid); return false;
    case Outcome::Waiting: break;
    }
    // The loop was ended from outside (the application quits): the rest of
    // the wait goes without events.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline already past gives a negative rest, which becomes 0: one last poll, then Release.
    return WaitBriefly(pid, static_cast<int>(std::max<long long>(left, 0)), status);
}

void Release(pid_t pid)
{
    // A child that outlives the call would stay a zombie until the game ends.
    std::thread([pid]() {
        int status = 0;
        // Only an interrupted wait is repeated; any other failure ends the thread.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace platform::spawn
