// Window timers on Qt timers, one per window and id: a timer repeats until
// it is killed, and a restart replaces its due time. WM_TIMER comes from the
// queue, through the framework's filter.
#include "platform/user/User.h"

#include <QCursor>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <utility>

#include "platform/sound/Sound.h"

#include "platform/user/WindowManager.h"

using namespace platform;
using namespace platform::user;

// ---------------------------------------------------------------- timers

namespace {

using Clock = std::chrono::steady_clock;

// The game's timers each end in a flash with its sound, or wait for the
// player's next pad: while one is due the sound outputs stay attached, so
// that a pad pressed by key, with no pointer move ahead of it, sounds as
// promptly as one clicked. A timer of a window that went without KillTimer
// is forgotten once its time has passed.
std::map<std::pair<HWND, UINT_PTR>, Clock::time_point>& DueTimes()
{
    static auto* due = new std::map<std::pair<HWND, UINT_PTR>, Clock::time_point>;
    return *due;
}

void HoldSoundForTimers()
{
    auto& due = DueTimes();
    const Clock::time_point now = Clock::now();
    Clock::time_point latest{};
    for (auto it = due.begin(); it != due.end();) {
        if (it->second < now) {
            it = due.erase(it);
            continue;
        }
        latest = std::max(latest, it->second);
        ++it;
    }
    platform::HoldSoundOutputUntil(latest);
}

void NoteDue(HWND hwnd, UINT_PTR id, UINT elapse)
{
    DueTimes()[{hwnd, id}] = Clock::now() + std::chrono::milliseconds(elapse);
    HoldSoundForTimers();
}

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (!IsLiveWindow(hwnd)) return 0;
    auto& slot = hwnd->timers[id];
    if (!slot) {
        slot = std::make_unique<QTimer>();
        slot->setTimerType(Qt::PreciseTimer);
    }
    QTimer* timer = slot.get();
    QObject::disconnect(timer, nullptr, nullptr, nullptr);
    QObject::connect(timer, &QTimer::timeout, [hwnd, id, proc, elapse]() {
        if (!IsLiveWindow(hwnd)) return;
        NoteDue(hwnd, id, elapse);  // it comes again unless killed
        MSG msg{};
        msg.hwnd = hwnd;
        msg.message = WM_TIMER;
        msg.wParam = id;
        msg.lParam = reinterpret_cast<LPARAM>(proc);
        msg.time = GetTickCount();
        msg.pt = ScreenPoint(QCursor::pos());
        DeliverQueued(msg);
    });
    // A restart replaces the earlier due time.
    timer->start(static_cast<int>(std::max<UINT>(elapse, 1)));
    NoteDue(hwnd, id, elapse);
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    if (!IsLiveWindow(hwnd)) return FALSE;
    auto found = hwnd->timers.find(id);
    if (found == hwnd->timers.end()) return FALSE;
    found->second->stop();
    // The timer object may be the one whose signal is running right now.
    found->second.release()->deleteLater();
    hwnd->timers.erase(found);
    DueTimes().erase({hwnd, id});
    HoldSoundForTimers();
    return TRUE;
}

