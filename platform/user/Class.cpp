// Window classes: the classes the program registers and the built-in ones,
// which come from a table that the file of each fills (see WindowObject.h),
// found by name without regard to case.
#include "platform/user/User.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/internal/WindowObject.h"

namespace platform {
namespace {

// Keeps one map from class name to WindowClass and fills it from two sides. RegisterClassA stores
// a program's class at once, while static BuiltinClassEntry objects only queue maker functions,
// which run when RegisterBuiltinClasses is called or a lookup misses. Both paths store through
// RegisterBuiltinClass. Lookups hand out pointers into the map's own WindowClass objects, which
// stay put when the map grows because each has its own allocation.
struct ClassKey {
    std::string name;
    bool operator==(const ClassKey& other) const
    {
        return name.size() == other.name.size() &&
               std::equal(name.begin(), name.end(), other.name.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                      std::tolower(static_cast<unsigned char>(b)); });
    }
};
// Must fold case exactly as ClassKey's comparison does: "BUTTON" and "Button" compare equal, so
// they have to hash alike or the lookup would miss.
struct ClassKeyHash {
    size_t operator()(const ClassKey& key) const
    {
        std::string lower = key.name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return std::hash<std::string>()(lower);
    }
};

std::unordered_map<ClassKey, std::unique_ptr<WindowClass>, ClassKeyHash>& Classes()
{
    // Never destroyed, as the window table: windows destroyed at exit use their class.
    static auto* classes = new std::unordered_map<ClassKey, std::unique_ptr<WindowClass>, ClassKeyHash>();
    return *classes;
}

}  // namespace

void RegisterBuiltinClass(const WindowClass& cls)
{
    Classes()[ClassKey{cls.name}] = std::make_unique<WindowClass>(cls);
}

namespace {

struct BuiltinClassSlot {
    BuiltinClassMaker make;
    bool registered;
};

// A function-local static, since the entries that fill it can be constructed during static
// initialisation in any order across files; the first one to arrive makes the table.
std::vector<BuiltinClassSlot>& BuiltinClassTable()
{
    static auto* table = new std::vector<BuiltinClassSlot>();
    return *table;
}

}  // namespace

BuiltinClassEntry::BuiltinClassEntry(BuiltinClassMaker make)
{
    BuiltinClassTable().push_back(BuiltinClassSlot{make, false});
}

void RegisterBuiltinClasses()
{
    for (BuiltinClassSlot& slot : BuiltinClassTable()) {
        // Lookups that miss come here again and again, so the flag lets each maker run only once.
        if (slot.registered) continue;
        slot.registered = true;
        const WindowClass cls = slot.make();
        // A class the program registered earlier under the same name keeps its place.
        if (!Classes().count(ClassKey{cls.name})) RegisterBuiltinClass(cls);
    }
}

const WindowClass* FindWindowClass(const std::string& name)
{
    auto found = Classes().find(ClassKey{name});
    if (found == Classes().end()) {
        // The built-in classes register on first use.
        RegisterBuiltinClasses();
        found = Classes().find(ClassKey{name});
        if (found == Classes().end()) return nullptr;
    }
    return found->second.get();
}

}  // namespace platform

using namespace platform;

// ---------------------------------------------------------------- classes

BOOL RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return FALSE;
    WindowClass cls;
    cls.name = wc->lpszClassName;
    cls.style = wc->style;
    cls.proc = wc->lpfnWndProc;
    cls.windowExtra = wc->cbWndExtra;
    cls.cursor = wc->hCursor;
    RegisterBuiltinClass(cls);
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* wc)
{
    if (!className || !wc) return FALSE;
    const WindowClass* cls = FindWindowClass(className);
    if (!cls) return FALSE;
    std::memset(wc, 0, sizeof(*wc));
    wc->style = cls->style;
    wc->lpfnWndProc = cls->proc;
    wc->cbWndExtra = cls->windowExtra;
    wc->hCursor = cls->cursor;
    wc->lpszClassName = cls->name.c_str();
    return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size)
{
    if (!IsLiveWindow(hwnd) || !buffer || size <= 0) return 0;
    // One byte is kept for the terminator: with size 4, "Button" gives n = 3, the buffer holds
    // "But" and 3 is returned.
    const int n = std::min<int>(size - 1, static_cast<int>(hwnd->className.size()));
    std::memcpy(buffer, hwnd->className.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

