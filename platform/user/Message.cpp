// Messages: sent messages go straight to the window procedure; posted ones,
// and the deferred paints, travel through Qt's queue, so that they also
// arrive inside nested Qt event loops; the modal loops are nested Qt event
// loops, in which timers keep firing.
#include "platform/user/User.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/user/WindowManager.h"

namespace platform::user {

// Carries window messages between callers, Qt's event queue and the window procedures. A sent
// message calls its procedure at once through Dispatch; a posted message or a paint request is
// wrapped in a Qt event for one receiver object, which hands it to DeliverQueued or SendPaint. The
// quit flag and the list of running modal loops tie the loops together: PostQuitMessage sets the
// flag and ends the listed loops, and the functions that start a loop test the flag before they
// enter Qt.
std::vector<ModalLoop*>& ModalLoops()
{
    static auto* loops = new std::vector<ModalLoop*>();  // never destroyed, as the window table
    return *loops;
}

}  // namespace platform::user

namespace platform {
namespace {

using namespace user;

PLATFORM_PRETRANSLATE g_preTranslate = nullptr;
MSG g_currentMessage{};
IdleHook g_idleHook = nullptr;
// Messages now inside Dispatch, innermost last; empty means that no window procedure is running
// through it.
std::vector<MSG> g_sentStack;
bool g_quitPosted = false;
bool g_mainLoopRunning = false;
int g_quitCode = 0;

// Events that carry posted messages and deferred paints through Qt's queue,
// so that they also arrive inside nested Qt event loops.
const QEvent::Type kPostedMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kPaintRequestEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedMessage : public QEvent {
public:
    explicit PostedMessage(const MSG& msg) : QEvent(kPostedMessageEvent), message(msg) {}
    MSG message;
};

class PaintRequest : public QEvent {
public:
    explicit PaintRequest(HWND window) : QEvent(kPaintRequestEvent), hwnd(window) {}
    HWND hwnd;
};

void RunIdleHook()
{
    // A nested loop can deliver messages while an outer window procedure is still running; the
    // hook waits until that one has returned too.
    if (g_idleHook && g_sentStack.empty()) g_idleHook();
}

class Courier : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == kPostedMessageEvent) {
            // A copy, because DeliverQueued takes a mutable reference and passes its address to
            // the filter.
            MSG msg = static_cast<PostedMessage*>(event)->message;
            if (msg.hwnd == nullptr || IsLiveWindow(msg.hwnd)) DeliverQueued(msg);
            return true;
        }
        if (event->type() == kPaintRequestEvent) {
            HWND hwnd = static_cast<PaintRequest*>(event)->hwnd;
            if (IsLiveWindow(hwnd)) {
                // Cleared before painting, so that a SchedulePaint call made during the paint
                // posts a new request instead of being dropped.
                hwnd->paintScheduled = false;
                SendPaint(hwnd);
                RunIdleHook();
            }
            return true;
        }
        return QObject::event(event);
    }
};

Courier& TheCourier()
{
    static Courier* courier = new Courier;
    return *courier;
}

}  // namespace

namespace user {

void SchedulePaint(HWND hwnd)
{
    // One request at a time is queued per window, so several invalidations before it arrives share
    // one paint.
    if (hwnd->paintScheduled) return;
    hwnd->paintScheduled = true;
    // Low priority lets posted messages already in the queue, which have normal priority, go ahead
    // of the paint.
    QCoreApplication::postEvent(&TheCourier(), new PaintRequest(hwnd), Qt::LowEventPriority);
}

}  // namespace user

LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!IsLiveWindow(hwnd) || !hwnd->proc) return 0;
    MSG sent{};
    sent.hwnd = hwnd;
    sent.message = msg;
    sent.wParam = wParam;
    sent.lParam = lParam;
    g_sentStack.push_back(sent);
    // The procedure may destroy its window, so hwnd is not touched after this call.
    const LRESULT result = hwnd->proc(hwnd, msg, wParam, lParam);
    g_sentStack.pop_back();
    return result;
}

void SetIdleHook(IdleHook hook)
{
    g_idleHook = hook;
}

const MSG* CurrentSentMessage()
{
    // The pointer goes into the vector, so it holds only until the next Dispatch begins or the
    // current one returns.
    return g_sentStack.empty() ? nullptr : &g_sentStack.back();
}

bool DeliverQueued(MSG& msg)
{
    // A message whose window has gone counts as handled; neither the filter nor the idle hook runs
    // for it.
    if (msg.hwnd && !IsLiveWindow(msg.hwnd)) return true;
    const MSG saved = g_currentMessage;
    g_currentMessage = msg;
    bool handled = false;
    if (g_preTranslate && msg.hwnd) handled = g_preTranslate(&msg);
    // Liveness is tested again because the filter may have destroyed the window. A message without
    // a window reaches neither the filter nor a procedure.
    if (!handled && msg.hwnd && IsLiveWindow(msg.hwnd)) {
        if (msg.message == WM_TIMER && msg.lParam) {
            reinterpret_cast<TIMERPROC>(msg.lParam)(msg.hwnd, WM_TIMER, static_cast<UINT_PTR>(msg.wParam), msg.time);
        } else {
            Dispatch(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        }
    }
    // Deliveries nest when a handler runs a modal loop; restoring gives the outer handler its own
    // message time and position back.
    g_currentMessage = saved;
    RunIdleHook();
    return handled;
}

HWND DisableModalOwner(HWND owner)
{
    if (!IsLiveWindow(owner)) return nullptr;
    HWND top = GetAncestorTopLevel(owner);
    // Null for an owner that is already disabled, so that an inner dialog does not re-enable on
    // closing what an outer one disabled.
    if (!top || !IsWindowEnabled(top)) return nullptr;
    EnableWindow(top, FALSE);
    return top;
}

void RestoreModalOwner(HWND disabled)
{
    if (disabled && IsWindow(disabled)) EnableWindow(disabled, TRUE);
}

}  // namespace platform

using namespace platform;
using namespace platform::user;

// ---------------------------------------------------------------- messages

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Dispatch(hwnd, msg, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd && !IsLiveWindow(hwnd)) return FALSE;
    if (!hwnd && msg == WM_QUIT) {
        PostQuitMessage(static_cast<int>(wParam));
        return TRUE;
    }
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Now();
    m.pt = ScreenPoint(QCursor::pos());
    QCoreApplication::postEvent(&TheCourier(), new PostedMessage(m));
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    g_quitPosted = true;
    g_quitCode = exitCode;
    // The result is left as it was, so a loop ended by the quit returns the 0 it started with from
    // RunModalLoop.
    for (ModalLoop* loop : ModalLoops())
        if (!loop->done) {
            loop->done = true;
            loop->loop->exit(0);
        }
    // Qt remembers an exit asked for outside its loop and would end every
    // later loop at once; the quit is only handed on to a running loop.
    if (g_mainLoopRunning) QCoreApplication::exit(exitCode);
}

BOOL GetMessageA(LPMSG msg, HWND, UINT, UINT)
{
    // Messages are delivered from Qt's event loop; this waits for the quit.
    if (!msg) return FALSE;
    // Returns only once a quit is posted. The result is FALSE either way, so the body of a
    // caller's usual while loop does not run; messages are dispatched inside Qt's loop.
    if (!g_quitPosted) RunMessageLoop();
    std::memset(msg, 0, sizeof(*msg));
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(g_quitCode);
    return FALSE;
}

BOOL PeekMessageA(LPMSG msg, HWND, UINT, UINT, UINT remove)
{
    // Pending messages are dispatched right here and not returned to the caller; only a quit is
    // reported, and it stays pending unless PM_REMOVE is given.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (g_quitPosted && msg) {
        std::memset(msg, 0, sizeof(*msg));
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(g_quitCode);
        if (remove & PM_REMOVE) g_quitPosted = false;
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, static_cast<UINT_PTR>(msg->wParam), msg->time);
        return 0;
    }
    return Dispatch(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessagePos()
{
    // Packs x into the low word and y into the high one, keeping negative coordinates as 16-bit
    // two's complement: x = -5, y = 10 gives 0x000AFFFB.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(static_cast<SHORT>(g_currentMessage.pt.x)),
                                       static_cast<WORD>(static_cast<SHORT>(g_currentMessage.pt.y))));
}

LONG GetMessageTime()
{
    return static_cast<LONG>(g_currentMessage.time);
}

void SetPreTranslateFilter(PLATFORM_PRETRANSLATE filter)
{
    g_preTranslate = filter;
}

int RunModalLoop(HWND modalWindow)
{
    QEventLoop loop;
    ModalLoop entry{modalWindow, &loop, 0, false};
    ModalLoops().push_back(&entry);
    // An exit requested before exec() would be lost, so with a quit already pending the loop is
    // not entered and the result is 0.
    if (!g_quitPosted) loop.exec();
    auto& loops = ModalLoops();
    // The entry lives on this stack frame and must leave the list before the function returns.
    loops.erase(std::remove(loops.begin(), loops.end(), &entry), loops.end());
    return entry.result;
}

void QuitModalLoop(HWND modalWindow, int result)
{
    // Searches from the innermost loop outwards. A loop already done is skipped, so its first
    // result stands; without a match nothing happens.
    for (auto it = ModalLoops().rbegin(); it != ModalLoops().rend(); ++it) {
        ModalLoop* loop = *it;
        if (loop->hwnd == modalWindow && !loop->done) {
            loop->result = result;
            loop->done = true;
            loop->loop->exit(result);
            return;
        }
    }
}

int RunMessageLoop()
{
    // With a quit already posted, say with code 3, Qt's loop is skipped, the flag is cleared and 3
    // is returned at once.
    if (!g_quitPosted) {
        g_mainLoopRunning = true;
        QCoreApplication::exec();
        g_mainLoopRunning = false;
    }
    // The loop has taken the quit; a later loop runs afresh.
    g_quitPosted = false;
    return g_quitCode;
}

