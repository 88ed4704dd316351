// Window timers on Qt timers, one per window and id: a timer repeats until
// it is killed, and a restart replaces its due time. WM_TIMER comes from the
// queue, through the framework's filter.
#include "platform/user/User.h"

#include <QCursor>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "platform/user/WindowManager.h"

using namespace platform;
using namespace platform::user;

// ---------------------------------------------------------------- timers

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
    QObject::connect(timer, &QTimer::timeout, [hwnd, id, proc]() {
        if (!IsLiveWindow(hwnd)) return;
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
    return TRUE;
}

