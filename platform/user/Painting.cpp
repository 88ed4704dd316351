// Painting: update regions, WM_PAINT from Qt's queue, and the persistent
// surfaces of the windows drawn with device contexts, which the surface
// widgets show and the drawing layer draws on.
#include "platform/user/User.h"

#include <QAbstractEventDispatcher>
#include <QBackingStore>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/internal/DrawingHooks.h"
#include "platform/internal/GdiObjects.h"
#include "platform/internal/WindowSurface.h"
#include "platform/user/WindowManager.h"

namespace platform::user {

void PresentNow(HWND hwnd, const QRegion& changed);

bool IsVisibleWindow(HWND hwnd)
{
    return hwnd->widget && hwnd->widget->isVisible();
}

// A child's pixels may come from its parent's surface (a transparent static
// copies what lies under it), so a parent whose paint is due paints first,
// the outermost first; one that is painting already goes on with it.
void PaintAncestorsFirst(HWND hwnd)
{
    std::vector<HWND> due;
    for (HWND above = hwnd->parent; above && IsLiveWindow(above); above = above->parent)
        if (!above->update.isEmpty() && above->inPaintMessage == 0) due.push_back(above);
    for (auto it = due.rbegin(); it != due.rend(); ++it)
        if (IsLiveWindow(*it)) SendPaint(*it);
}

void SendPaint(HWND hwnd)
{
    // A Qt widget paints itself; its update region is done with its paint.
    if (!hwnd->surfaceWidget) return;
    // A child that the window region hides keeps its update region until
    // a new region shows it.
    if (!IsVisibleWindow(hwnd) || hwnd->update.isEmpty() || HiddenByWindowRegion(hwnd)) return;
    PaintAncestorsFirst(hwnd);
    if (!IsLiveWindow(hwnd) || hwnd->update.isEmpty()) return;
    ++hwnd->inPaintMessage;
    Dispatch(hwnd, WM_PAINT, 0, 0);
    if (!IsLiveWindow(hwnd)) return;
    // A window procedure that ignores the message must not get it forever.
    hwnd->update = QRegion();
    hwnd->erasePending = false;
    // Whatever the message drew reaches the display at once, in one piece.
    if (--hwnd->inPaintMessage == 0 && !hwnd->presentPending.isEmpty()) {
        const QRegion changed = hwnd->presentPending;
        hwnd->presentPending = QRegion();
        if (hwnd->widget && hwnd->widget->isVisible()) PresentNow(hwnd, changed);
    }
}

// The change goes into the window's backing store and reaches the display
// as one rectangle, its bounding one. repaint() would paint and send it
// rectangle by rectangle of the change within the window's shape, over a
// hundred for a pad; the X server clips to the shape anyway. On X only,
// for a top-level window, outside Qt's painting: the areas of its visible
// children stay theirs.
bool PresentInOnePiece(HWND hwnd, const QRegion& changed)
{
    static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    QWidget* widget = hwnd->widget;
    if (!x11 || !widget->isWindow() || hwnd->inPaintEvent || widget->paintingActive()) return false;
    QWindow* window = widget->windowHandle();
    QBackingStore* store = widget->backingStore();
    if (!window || !window->isExposed() || !store || store->size() != widget->size()) return false;
    EnsureSurface(hwnd);
    QRegion copied = changed.intersected(widget->rect());
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && child->isVisible()) copied -= child->geometry();
    }
    if (copied.isEmpty()) return true;
    store->beginPaint(copied);
    auto* image = dynamic_cast<QImage*>(store->paintDevice());
    const QImage& surface = hwnd->surface;
    // The surface's pixels are opaque, and an opaque pixel is the same
    // premultiplied or not.
    const bool same = image && image->format() == surface.format();
    const bool opaque = image && surface.format() == QImage::Format_RGB32 &&
                        (image->format() == QImage::Format_ARGB32_Premultiplied || image->format() == QImage::Format_ARGB32);
    const bool rows = (same || opaque) && surface.depth() == 32 && image->devicePixelRatio() == 1.0 &&
                      image->rect().contains(copied.boundingRect());
    if (rows) {
        for (const QRect& r : copied)
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const auto* from = reinterpret_cast<const quint32*>(surface.constScanLine(y)) + r.left();
                auto* to = reinterpret_cast<quint32*>(image->scanLine(y)) + r.left();
                if (same) std::memcpy(to, from, static_cast<size_t>(r.width()) * 4);
                else
                    for (int x = 0; x < r.width(); ++x) to[x] = from[x] | 0xFF000000u;
            }
    }
    store->endPaint();
    if (!rows) return false;
    store->flush(QRegion(copied.boundingRect()), window);
    return true;
}

void PresentNow(HWND hwnd, const QRegion& changed)
{
    if (!PresentInOnePiece(hwnd, changed)) hwnd->widget->repaint(changed);
    // Qt's Wayland platform sends what repaint() committed only when the
    // event loop next waits: a pad lit before a sound that blocks the
    // thread would reach the compositor with its unlit picture. The loop's
    // "about to wait" signal makes it send the requests now.
    if (OnNativeWayland())
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) Q_EMIT dispatcher->aboutToBlock();
}

bool OnNativeWayland()
{
    static const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return wayland;
}

QImage ShapeAlpha(const QRegion& region, const QSize& size)
{
    QImage alpha(size.expandedTo(QSize(1, 1)), QImage::Format_Alpha8);
    alpha.fill(0);
    for (const QRect& r : region.intersected(alpha.rect()))
        for (int y = r.top(); y <= r.bottom(); ++y) std::memset(alpha.scanLine(y) + r.left(), 0xFF, static_cast<size_t>(r.width()));
    return alpha;
}

void EnsureSurface(HWND hwnd)
{
    if (!hwnd->surfaceWidget || !hwnd->widget) return;
    const QSize size = hwnd->widget->size().expandedTo(QSize(1, 1));
    if (hwnd->surface.size() == size) return;
    QImage grown(size, QImage::Format_RGB32);
    grown.fill(Qt::black);
    if (!hwnd->surface.isNull()) {
        QPainter painter(&grown);
        painter.drawImage(0, 0, hwnd->surface);
    }
    hwnd->surface = grown;
}

// On a scaled screen a window shows `sharp`, the surface at the screen's
// pixel ratio, which the drawing layer keeps up: each changed pixel as a
// block of screen pixels, text drawn at that ratio. At a ratio of 1 there
// is none and the window shows the surface itself.
QImage* SharpSurface(HWND hwnd)
{
    if (!IsLiveWindow(hwnd) || !hwnd->surfaceWidget || !hwnd->widget) return nullptr;
    const qreal ratio = hwnd->widget->devicePixelRatioF();
    if (ratio == 1.0) {
        hwnd->sharp = QImage();
        return nullptr;
    }
    EnsureSurface(hwnd);
    const QSize size(static_cast<int>(std::ceil(hwnd->surface.width() * ratio)),
                     static_cast<int>(std::ceil(hwnd->surface.height() * ratio)));
    if (hwnd->sharp.size() != size || hwnd->sharp.devicePixelRatio() != ratio) {
        hwnd->sharp = hwnd->surface.scaled(size);
        hwnd->sharp.setDevicePixelRatio(ratio);
    }
    return &hwnd->sharp;
}

}  // namespace platform::user

namespace platform {
namespace {

using namespace user;

// The surface widget: shows the window's persistent surface.
class SurfaceWidget : public QWidget {
public:
    SurfaceWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), m_hwnd(hwnd)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!IsLiveWindow(m_hwnd)) return;
        EnsureSurface(m_hwnd);
        m_hwnd->inPaintEvent = true;
        PaintSurface(this, m_hwnd->surface, event->region());
        m_hwnd->inPaintEvent = false;
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (IsLiveWindow(m_hwnd)) EnsureSurface(m_hwnd);
    }
    void showEvent(QShowEvent*) override
    {
        // A child becomes visible with its parent: it paints itself then.
        if (IsLiveWindow(m_hwnd) && !m_hwnd->destroying) InvalidateRect(m_hwnd, nullptr, TRUE);
    }

private:
    HWND m_hwnd;
};

}  // namespace

bool HiddenByWindowRegion(HWND hwnd)
{
    if (!IsLiveWindow(hwnd) || !hwnd->widget || hwnd->widget->isWindow()) return false;
    const QWidget* widget = hwnd->widget;
    const QRect own(QPoint(0, 0), widget->size());
    for (const QWidget* above = widget->parentWidget(); above; above = above->parentWidget()) {
        const QRegion shape = above->mask();  // empty: no window region
        if (!shape.isEmpty() && !shape.intersects(QRect(widget->mapTo(above, QPoint(0, 0)), own.size()))) return true;
        if (above->isWindow()) break;
    }
    return false;
}

namespace {

// A window on a scaled screen shows its sharp surface. One that has none
// yet for this ratio and size (it comes to the screen, or has grown) shows
// its surface's pixels as blocks until it has drawn itself anew.
bool PaintSharpSurface(HWND hwnd, const QRegion& region)
{
    const qreal ratio = hwnd->widget->devicePixelRatioF();
    if (ratio == 1.0) {
        hwnd->sharp = QImage();
        return false;
    }
    const QSize before = hwnd->sharp.size();
    const qreal beforeRatio = hwnd->sharp.devicePixelRatio();
    const QImage* sharp = user::SharpSurface(hwnd);
    if (!sharp) return false;
    if (before != sharp->size() || beforeRatio != ratio) InvalidateRect(hwnd, nullptr, TRUE);
    QPainter painter(hwnd->widget);
    for (const QRect& r : region) {
        painter.setClipRect(r);
        painter.drawImage(QRectF(r), *sharp, QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
    }
    return true;
}

// The surface's rectangle r, transparent where the top-level window's alpha
// (offset by the widget's place in that window) is outside the region.
QImage ShapedPiece(const QImage& surface, const QRect& r, QPoint offset, const QImage& alpha)
{
    QImage piece(r.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < r.height(); ++y) {
        auto* to = reinterpret_cast<quint32*>(piece.scanLine(y));
        const auto* from = reinterpret_cast<const quint32*>(surface.constScanLine(r.top() + y)) + r.left();
        const int ay = r.top() + y + offset.y();
        const uchar* inside = ay >= 0 && ay < alpha.height() ? alpha.constScanLine(ay) : nullptr;
        for (int x = 0; x < r.width(); ++x) {
            const int ax = r.left() + x + offset.x();
            const bool shown = inside && ax >= 0 && ax < alpha.width() && inside[ax];
            to[x] = shown ? (from[x] | 0xFF000000u) : 0u;
        }
    }
    return piece;
}

}  // namespace

void PaintSurface(QWidget* widget, const QImage& surface, const QRegion& region)
{
    const HWND top = WindowOfWidget(widget->window());
    const QImage* alpha = top && !top->shapeAlpha.isNull() ? &top->shapeAlpha : nullptr;
    const HWND hwnd = WindowOfWidget(widget);
    if (!alpha && hwnd && &hwnd->surface == &surface && PaintSharpSurface(hwnd, region)) return;
    QPainter painter(widget);
    const QPoint offset = widget->mapTo(widget->window(), QPoint(0, 0));
    if (alpha) painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Each rectangle under a clip of its own: Qt copies a rectangle in a
    // rectangular clip on this thread, but draws one under a clip of several
    // rectangles with a pool of threads that linger for 30 s.
    for (const QRect& r : region) {
        painter.setClipRect(r);
        const QRect part = r.intersected(surface.rect());
        if (alpha) painter.drawImage(part.topLeft(), ShapedPiece(surface, part, offset, *alpha));
        else painter.drawImage(r.topLeft(), surface, r);
    }
}

QWidget* user::NewSurfaceWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags)
{
    return new SurfaceWidget(hwnd, parent, flags);
}

QImage* WindowSurface(HWND hwnd)
{
    if (!IsLiveWindow(hwnd) || !hwnd->surfaceWidget) return nullptr;
    EnsureSurface(hwnd);
    return &hwnd->surface;
}

void PresentWindowSurface(HWND hwnd, const QRegion& changed)
{
    if (!IsLiveWindow(hwnd) || !hwnd->widget || changed.isEmpty()) return;
    if (hwnd->inPaintEvent || !hwnd->widget->isVisible()) {
        hwnd->widget->update(changed);
        return;
    }
    if (hwnd->inPaintMessage) {
        // Shown once when the paint message returns; a modal loop that the
        // window procedure runs meanwhile shows it through the update.
        hwnd->presentPending += changed;
        hwnd->widget->update(changed);
        return;
    }
    // repaint() pushes the pixels to the display before it returns, so the
    // change stays visible while the thread then blocks in a sound.
    // No event processing here: on xcb, a pass that excludes input sets the
    // input it reads aside where the event loop does not look, so a click's
    // release would wait for the next X event.
    PresentNow(hwnd, changed);
}

namespace {

// The drawing layer reaches the surfaces of windows through these.
const bool kSurfaceHooksSet = (SetWindowSurfaceHooks({&WindowSurface, &PresentWindowSurface, &SharpSurface}), true);

}  // namespace

}  // namespace platform

using namespace platform;
using namespace platform::user;

// ---------------------------------------------------------------- painting

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    if (!IsLiveWindow(hwnd) || !hwnd->widget) return FALSE;
    QRect area = rect ? QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1))
                      : hwnd->widget->rect();
    area = area.intersected(hwnd->widget->rect());
    if (!hwnd->surfaceWidget) {
        // Native controls paint themselves; the area stays due until they have.
        hwnd->update += area;
        hwnd->widget->update(area);
        return TRUE;
    }
    if (area.isEmpty()) return TRUE;
    hwnd->update += area;
    if (erase) hwnd->erasePending = true;
    SchedulePaint(hwnd);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase)
{
    if (!rgn) return InvalidateRect(hwnd, nullptr, erase);
    if (!IsLiveWindow(hwnd)) return FALSE;
    QRegion region;
    if (!platform::RegionOf(rgn, &region)) return FALSE;
    if (!hwnd->surfaceWidget) {
        if (hwnd->widget) {
            hwnd->update += region.intersected(hwnd->widget->rect());
            hwnd->widget->update(region);
        }
        return TRUE;
    }
    hwnd->update += region.intersected(hwnd->widget->rect());
    if (erase) hwnd->erasePending = true;
    if (!hwnd->update.isEmpty()) SchedulePaint(hwnd);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    if (!IsLiveWindow(hwnd)) return FALSE;
    if (!rect) hwnd->update = QRegion();
    else hwnd->update -= QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!IsLiveWindow(hwnd)) return FALSE;
    SendPaint(hwnd);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL)
{
    if (!IsLiveWindow(hwnd)) return FALSE;
    const QRect bounds = hwnd->update.boundingRect();
    if (rect) {
        rect->left = bounds.left();
        rect->top = bounds.top();
        rect->right = bounds.isEmpty() ? bounds.left() : bounds.right() + 1;
        rect->bottom = bounds.isEmpty() ? bounds.top() : bounds.bottom() + 1;
    }
    return hwnd->update.isEmpty() ? FALSE : TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
    if (!IsLiveWindow(hwnd) || !ps) return nullptr;
    std::memset(ps, 0, sizeof(*ps));
    const QRegion update = hwnd->update;
    const bool erase = hwnd->erasePending;
    hwnd->update = QRegion();
    hwnd->erasePending = false;
    HDC dc = platform::CreateWindowPaintDC(hwnd, update);
    ps->hdc = dc;
    const QRect bounds = update.boundingRect();
    ps->rcPaint = RECT{bounds.left(), bounds.top(), bounds.isEmpty() ? bounds.left() : bounds.right() + 1,
                       bounds.isEmpty() ? bounds.top() : bounds.bottom() + 1};
    ps->fErase = TRUE;
    if (erase && dc) ps->fErase = Dispatch(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps || !ps->hdc) return FALSE;
    ReleaseDC(hwnd, ps->hdc);
    return TRUE;
}

