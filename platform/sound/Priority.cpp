// RaiseSoundThreadPriority: a sound thread that keeps its time on a busy
// machine. It sleeps nearly all the time and wakes to feed the output and to
// end a play when the sound has been heard; at the normal priority a machine
// with every core busy made it late by up to a scheduler slice.
//
// libdbus is loaded when first needed, as libasound is (the process usually
// has it already, through Qt): the calls and types below are those of its
// public API. The session bus is asked only where its address is set, so
// that libdbus never starts a bus of its own.
#include "platform/sound/Priority.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <type_traits>

namespace {

// Below the sound servers' own threads (RealtimeKit grants up to 20).
constexpr int kRealtimePriority = 5;
// RealtimeKit grants down to -15.
constexpr int kNiceLevel = -11;
// RealtimeKit wants RLIMIT_RTTIME at most 200 ms; the thread never computes
// that long without sleeping.
constexpr rlim_t kRealtimeSoftUs = 100000;
constexpr rlim_t kRealtimeHardUs = 200000;
// RealtimeKit answers in a millisecond; the sound thread waits for the
// answer while a play may be waiting for it.
constexpr int kReplyMs = 100;

struct DBusError {
    const char* name;
    const char* message;
    unsigned int flags;
    void* padding;
};
struct DBusConnection;
struct DBusMessage;
constexpr int kSessionBus = 0;
constexpr int kSystemBus = 1;
constexpr int kTypeInvalid = 0;
constexpr int kTypeInt32 = 'i';
constexpr int kTypeUint32 = 'u';
constexpr int kTypeUint64 = 't';

struct DBusLibrary {
    int (*threads_init_default)() = nullptr;
    void (*error_init)(DBusError*) = nullptr;
    void (*error_free)(DBusError*) = nullptr;
    DBusConnection* (*bus_get_private)(int, DBusError*) = nullptr;
    void (*set_exit_on_disconnect)(DBusConnection*, unsigned) = nullptr;
    void (*connection_close)(DBusConnection*) = nullptr;
    void (*connection_unref)(DBusConnection*) = nullptr;
    DBusMessage* (*new_method_call)(const char*, const char*, const char*, const char*) = nullptr;
    unsigned (*append_args)(DBusMessage*, int, ...) = nullptr;
    DBusMessage* (*send_with_reply_and_block)(DBusConnection*, DBusMessage*, int, DBusError*) = nullptr;
    void (*message_unref)(DBusMessage*) = nullptr;

    bool load() {
        void* library = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        bool all = true;
        const auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(library, name));
            all = all && fn != nullptr;
        };
        get(threads_init_default, "dbus_threads_init_default");
        get(error_init, "dbus_error_init");
        get(error_free, "dbus_error_free");
        get(bus_get_private, "dbus_bus_get_private");
        get(set_exit_on_disconnect, "dbus_connection_set_exit_on_disconnect");
        get(connection_close, "dbus_connection_close");
        get(connection_unref, "dbus_connection_unref");
        get(new_method_call, "dbus_message_new_method_call");
        get(append_args, "dbus_message_append_args");
        get(send_with_reply_and_block, "dbus_connection_send_with_reply_and_block");
        get(message_unref, "dbus_message_unref");
        // Stays loaded: libdbus keeps global state.
        return all && threads_init_default();
    }
};

// One private connection to a bus, for the calls of one raise.
class Bus {
public:
    Bus(DBusLibrary& dbus, int type) : m_dbus(dbus) {
        DBusError error;
        m_dbus.error_init(&error);
        m_connection = m_dbus.bus_get_private(type, &error);
        m_dbus.error_free(&error);
        if (m_connection) m_dbus.set_exit_on_disconnect(m_connection, 0);
    }
    ~Bus() {
        if (!m_connection) return;
        m_dbus.connection_close(m_connection);
        m_dbus.connection_unref(m_connection);
    }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // True when the method answered without an error. The arguments are
    // pairs of a D-Bus type and a pointer to the value, ending with
    // kTypeInvalid.
    template <class... Args>
    bool call(const char* service, const char* path, const char* interface, const char* method, Args... args) {
        if (!m_connection) return false;
        DBusMessage* message = m_dbus.new_method_call(service, path, interface, method);
        if (!message) return false;
        bool ok = false;
        if (m_dbus.append_args(message, args...)) {
            DBusError error;
            m_dbus.error_init(&error);
            DBusMessage* reply = m_dbus.send_with_reply_and_block(m_connection, message, kReplyMs, &error);
            ok = reply != nullptr;
            if (reply) m_dbus.message_unref(reply);
            m_dbus.error_free(&error);
        }
        m_dbus.message_unref(message);
        return ok;
    }

private:
    DBusLibrary& m_dbus;
    DBusConnection* m_connection = nullptr;
};

// Past the soft limit of RLIMIT_RTTIME: the thread that ran that long (the
// signal goes to it) goes back to the normal policy; the hard limit would
// end the process.
void onCpuLimit(int) {
    sched_param normal{};
    syscall(SYS_sched_setscheduler, 0, SCHED_OTHER, &normal);
}

// RLIMIT_RTTIME as RealtimeKit wants it, with the demotion above.
bool limitRealtime() {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0) return false;
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > kRealtimeHardUs) {
        const rlimit wanted{kRealtimeSoftUs, kRealtimeHardUs};
        if (setrlimit(RLIMIT_RTTIME, &wanted) != 0) return false;
    }
    struct sigaction current{};
    if (sigaction(SIGXCPU, nullptr, &current) == 0 && current.sa_handler == SIG_DFL && !(current.sa_flags & SA_SIGINFO)) {
        struct sigaction demote{};
        demote.sa_handler = onCpuLimit;
        sigemptyset(&demote.sa_mask);
        sigaction(SIGXCPU, &demote, nullptr);
    }
    return true;
}

}  // namespace

const char* platform::RaiseThreadPriority(pid_t thread, bool realtime) {
    if (thread == 0) thread = static_cast<pid_t>(syscall(SYS_gettid));
    // Directly, where the process may: without resetting the policy of the
    // threads the thread starts, so that the threads of the sound server's
    // library that serve its outputs run as promptly as it does.
    const bool limited = realtime && limitRealtime();
    sched_param param{};
    param.sched_priority = kRealtimePriority;
    if (limited && syscall(SYS_sched_setscheduler, thread, SCHED_RR, &param) == 0) return "realtime";

    static DBusLibrary dbus;
    static const bool loaded = dbus.load();
    const uint64_t process = static_cast<uint64_t>(getpid());
    const uint64_t tid = static_cast<uint64_t>(thread);
    const uint32_t priority = kRealtimePriority;
    const int32_t nice = kNiceLevel;
    constexpr const char* kKit = "org.freedesktop.RealtimeKit1";
    constexpr const char* kKitPath = "/org/freedesktop/RealtimeKit1";
    constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
    constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
    constexpr const char* kPortalRealtime = "org.freedesktop.portal.Realtime";
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Buses that granted nothing once are not asked again.
    static bool refused = false;
    std::optional<Bus> system, desktop;
    if (loaded && !refused) {
        system.emplace(dbus, kSystemBus);
        if (session && *session) desktop.emplace(dbus, kSessionBus);
    }
    const auto ask = [&](const char* kitMethod, const char* portalMethod, int type, const void* value) {
        return (system && system->call(kKit, kKitPath, kKit, kitMethod, kTypeUint64, &tid, type, value, kTypeInvalid)) ||
               (desktop && desktop->call(kPortal, kPortalPath, kPortalRealtime, portalMethod, kTypeUint64, &process, kTypeUint64, &tid, type, value,
                                         kTypeInvalid));
    };
    if (limited && ask("MakeThreadRealtime", "MakeThreadRealtimeWithPID", kTypeUint32, &priority)) return "realtime";
    // The programs the thread starts (a browser, the mail program) and the
    // threads it starts later get the normal nice level.
    sched_param normal{};
    syscall(SYS_sched_setscheduler, thread, SCHED_OTHER | SCHED_RESET_ON_FORK, &normal);
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kNiceLevel) == 0) return "high";
    if (ask("MakeThreadHighPriority", "MakeThreadHighPriorityWithPID", kTypeInt32, &nice)) return "high";
    refused = true;
    return "none";
}
