/*
 * Keeps each popup menu as a plain list of items and builds a QMenu from it only while it is on
 * screen. A menu handle is a pointer listed in one process-wide set, and the functions look it up
 * there before touching the items, so a menu has to be created before it can be filled, queried or
 * shown. Showing it runs a nested event loop, during which the menu, its owner window or the QMenu
 * may disappear, so what is needed afterwards is copied or checked again.
 */
#include "platform/controls/Menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/Windows.h"
#include "platform/internal/WindowObject.h"

#ifndef ERROR_INVALID_MENU_HANDLE
#define ERROR_INVALID_MENU_HANDLE 1401
#endif

struct HMENU__ {
    struct Item {
        UINT flags = 0;
        UINT_PTR id = 0;
        std::string text;
    };
    std::vector<Item> items;
};

namespace {

// Allocated once and not deleted, so the set stays usable while other static objects are destroyed
// at exit.
std::set<HMENU>& LiveMenus()
{
    static auto* menus = new std::set<HMENU>();
    return *menus;
}

// Compares the pointer without following it, so a destroyed handle is refused without reading
// freed memory.
bool Valid(HMENU menu)
{
    if (menu && LiveMenus().count(menu)) return true;
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return false;
}

// The result points into the item vector, so an append or DestroyMenu can invalidate it.
// MF_BYCOMMAND is 0: without MF_BYPOSITION the item number is a command id.
HMENU__::Item* Find(HMENU menu, UINT item, UINT flags)
{
    if (!Valid(menu)) return nullptr;
    if (flags & MF_BYPOSITION) return item < menu->items.size() ? &menu->items[item] : nullptr;
    // Separators are stored with id 0 and skipped here, so a text item with id 0 can still be
    // found. With duplicate ids the first one wins.
    for (HMENU__::Item& i : menu->items)
        if (!(i.flags & MF_SEPARATOR) && i.id == item) return &i;
    return nullptr;
}

// The right button does not choose unless TPM_RIGHTBUTTON says so; outside
// the menu any press closes it.
class RightButtonFilter : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const auto* menu = static_cast<QWidget*>(object);
            // Returning true swallows the event before QMenu sees it. A right press outside the
            // rectangle passes through and can close the menu.
            return mouse->button() == Qt::RightButton && menu->rect().contains(mouse->position().toPoint());
        }
        default:
            return false;
        }
    }
};

}  // namespace

HMENU CreatePopupMenu()
{
    auto* menu = new HMENU__();
    LiveMenus().insert(menu);
    return menu;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text)
{
    if (!Valid(menu)) return FALSE;
    if (flags & MF_POPUP) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    HMENU__::Item item;
    item.flags = flags;
    item.id = (flags & MF_SEPARATOR) ? 0 : id;
    if (!(flags & MF_SEPARATOR) && text) item.text = text;
    menu->items.push_back(item);
    return TRUE;
}

BOOL DestroyMenu(HMENU menu)
{
    if (!Valid(menu)) return FALSE;
    LiveMenus().erase(menu);
    delete menu;
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    return menu && LiveMenus().count(menu) ? TRUE : FALSE;
}

int GetMenuItemCount(HMENU menu)
{
    return Valid(menu) ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    if (!Valid(menu) || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return static_cast<UINT>(-1);
    const HMENU__::Item& item = menu->items[static_cast<size_t>(position)];
    return (item.flags & MF_SEPARATOR) ? static_cast<UINT>(-1) : static_cast<UINT>(item.id);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    const HMENU__::Item* found = Find(menu, item, flags);
    if (!found) return static_cast<UINT>(-1);
    return found->flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_SEPARATOR);
}

// Size includes the terminator: "Open" with size 3 copies "Op", adds the zero and returns 2.
// Without a buffer the full length, 4, is returned.
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags)
{
    const HMENU__::Item* found = Find(menu, item, flags);
    if (!found) return 0;
    const int length = static_cast<int>(found->text.size());
    if (!buffer || size <= 0) return length;
    const int n = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, found->text.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    // One argument carries both the lookup mode and the new state: MF_BYPOSITION | MF_CHECKED
    // checks the item at that position.
    HMENU__::Item* found = Find(menu, item, check);
    if (!found) return static_cast<DWORD>(-1);
    const DWORD previous = found->flags & MF_CHECKED;
    found->flags = (found->flags & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
    return previous;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    if (!Valid(menu)) return FALSE;
    if (!IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Built from a copy of the items: the menu may be destroyed meanwhile.
    const std::vector<HMENU__::Item> items = menu->items;
    QWidget* parent = platform::WidgetOf(owner);
    // The popup is a child of the owner's top-level window and dies with it; QPointer then turns
    // null, which prevents a second delete below.
    QPointer<QMenu> popup = new QMenu(parent ? parent->window() : nullptr);
    popup->setObjectName(QStringLiteral("platform-popup-menu"));
    for (const HMENU__::Item& item : items) {
        if (item.flags & MF_SEPARATOR) {
            popup->addSeparator();
            continue;
        }
        QAction* action = popup->addAction(QString::fromUtf8(item.text.c_str()));
        action->setData(QVariant::fromValue<qulonglong>(item.id));
        if (item.flags & MF_CHECKED) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (item.flags & (MF_GRAYED | MF_DISABLED)) action->setEnabled(false);
    }
    RightButtonFilter filter;
    if (!(flags & TPM_RIGHTBUTTON)) popup->installEventFilter(&filter);
    QAction* chosen = popup->exec(QPoint(x, y));
    const bool picked = chosen != nullptr;
    // Read before the popup is deleted, because its actions go with it.
    const UINT_PTR id = picked ? static_cast<UINT_PTR>(chosen->data().toULongLong()) : 0;
    if (popup) {
        popup->removeEventFilter(&filter);
        delete popup.data();
    }
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
    // The owner may have been destroyed in the nested loop. The id is cut to 16 bits, so 0x12345
    // arrives as 0x2345.
    if (picked && !(flags & TPM_NONOTIFY) && IsWindow(owner))
        PostMessageA(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
    return TRUE;
}
