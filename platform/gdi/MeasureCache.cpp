// Text measures made before the program has drawn any text, kept from one
// start to the next. Measuring needs fontconfig and Qt's font database
// (about 14 ms and 3 MB), and the first measure of a start usually comes
// from a dialog that is still being made, long before any text is seen. A
// remembered measure is used only while nothing of the desktop's font
// set-up has changed since it was made: the fontconfig files and folders,
// the font caches, the variables they and Qt read, Qt itself, the desktop's
// fonts and screen, the X resources of font rendering and this program.
#include "platform/internal/GdiObjects.h"

#include <QCryptographicHash>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kHeader = "text measures 1";
constexpr size_t kMaxEntries = 64;
constexpr size_t kMaxFileSize = 64 * 1024;

struct Entry {
    std::string key;  // hexadecimal
    long cx = 0;
    long cy = 0;
};

struct Cache {
    std::string path;        // empty: no cache for this run
    std::string files;       // fingerprints of this run
    std::string desktop;
    std::string storedFiles;  // as read
    std::string storedDesktop;
    std::deque<Entry> entries;
    bool desktopChecked = false;
    std::atomic<bool> fontsInUse{false};
    std::future<void> reading;  // the files' fingerprint and the stored measures
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

std::string Digest(const std::string& text)
{
    const QByteArray d = QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256);
    return d.toHex().toStdString();
}

std::string Variable(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string StatLine(const struct stat& s)
{
    return std::to_string(s.st_dev) + ':' + std::to_string(s.st_ino) + ':' + std::to_string(s.st_size) + ':' +
           std::to_string(s.st_mtim.tv_sec) + '.' + std::to_string(s.st_mtim.tv_nsec);
}

// One line per path: what stat says of it (of a link, the link itself), or
// that it is missing.
void AddStat(std::string& out, const std::string& path)
{
    struct stat s {};
    out += path + (lstat(path.c_str(), &s) == 0 ? ' ' + StatLine(s) : std::string(" missing")) + '\n';
}

// The folder and every entry in it, in name order; links are not followed
// (the folders they point into count by their own times).
void AddFolder(std::string& out, const std::string& folder)
{
    AddStat(out, folder);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> lines;
    while (const dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat s {};
        const bool ok = fstatat(dirfd(dir), e->d_name, &s, AT_SYMLINK_NOFOLLOW) == 0;
        lines.push_back(std::string(e->d_name) + (ok ? ' ' + StatLine(s) : std::string(" missing")));
    }
    closedir(dir);
    std::sort(lines.begin(), lines.end());
    for (const std::string& l : lines) out += folder + '/' + l + '\n';
}

bool IsOneOfNames(const std::string& name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&name](const char* n) { return name == n; });
}

// Where a loaded library lies, or nothing.
std::string LibraryPath(const char* soname)
{
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return std::string();
    link_map* map = nullptr;
    std::string path;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = map->l_name;
    dlclose(handle);
    return path;
}

std::string HomeFolder(const char* variable, const char* fallback)
{
    const std::string set = Variable(variable);
    if (!set.empty() && set[0] == '/') return set;
    const std::string home = Variable("HOME");
    return home.empty() ? std::string() : home + '/' + fallback;
}

// The X resources of font rendering (Xft.*), which Qt's xcb platform reads.
std::string XftResources()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return std::string();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return std::string();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16),
        nullptr);
    if (!reply) return std::string();
    const std::string all(static_cast<const char*>(xcb_get_property_value(reply)),
                          static_cast<size_t>(std::max(0, xcb_get_property_value_length(reply))));
    std::free(reply);
    std::string xft;
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Xft.", 0) == 0) xft += line + '\n';
    return xft;
}

bool ReadFile(const std::string& path, std::string* text)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat s {};
    bool ok = fstat(fd, &s) == 0 && S_ISREG(s.st_mode) && static_cast<size_t>(s.st_size) <= kMaxFileSize;
    if (ok) {
        text->resize(static_cast<size_t>(s.st_size));
        size_t done = 0;
        while (ok && done < text->size()) {
            const ssize_t n = read(fd, text->data() + done, text->size() - done);
            if (n <= 0) ok = false;
            else done += static_cast<size_t>(n);
        }
    }
    close(fd);
    return ok;
}

bool IsHex(const std::string& s)
{
    return !s.empty() && s.size() % 2 == 0 &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A damaged or foreign file counts as empty.
void Parse(const std::string& text, Cache& cache)
{
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader) return;
    std::string files, desktop;
    if (!std::getline(lines, line) || line.rfind("files ", 0) != 0) return;
    files = line.substr(6);
    if (!std::getline(lines, line) || line.rfind("desktop ", 0) != 0) return;
    desktop = line.substr(8);
    std::deque<Entry> entries;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Entry e;
        std::string rest;
        if (!(fields >> e.cx >> e.cy >> e.key) || (fields >> rest) || !IsHex(e.key) || e.cx < 0 || e.cy < 0) return;
        entries.push_back(e);
        if (entries.size() > kMaxEntries) return;
    }
    cache.storedFiles = files;
    cache.storedDesktop = desktop;
    cache.entries = std::move(entries);
}

void Write(const Cache& cache)
{
    if (cache.path.empty()) return;
    const std::string folder = cache.path.substr(0, cache.path.rfind('/'));
    const std::string parent = folder.substr(0, folder.rfind('/'));
    mkdir(parent.c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    std::string text = std::string(kHeader) + "\nfiles " + cache.files + "\ndesktop " + cache.desktop + '\n';
    for (const Entry& e : cache.entries) text += std::to_string(e.cx) + ' ' + std::to_string(e.cy) + ' ' + e.key + '\n';
    std::string temporary = cache.path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return;
    bool ok = true;
    size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), cache.path.c_str()) != 0) unlink(temporary.c_str());
}

std::string KeyOf(const LOGFONTA& lf, const char* text, int length)
{
    std::string key;
    const long numbers[] = {lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight};
    for (long n : numbers) key += std::to_string(n) + ',';
    const unsigned bytes[] = {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision,
                              lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily};
    for (unsigned b : bytes) key += std::to_string(b) + ',';
    key.append(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    key += '\0';
    if (length > 0) key.append(text, static_cast<size_t>(length));
    return QByteArray::fromStdString(key).toHex().toStdString();
}

}  // namespace

namespace {

// What the fingerprint of the font files looks at. Made from the
// environment on the program's thread; looking is then free to run on
// another while Qt starts (and may change the environment).
struct FilesToLook {
    std::string environment;
    std::vector<std::string> paths;    // each by its own stat
    std::vector<std::string> folders;  // each with its entries
};

FilesToLook WhatToLookAt()
{
    FilesToLook look;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n > 0) look.paths.emplace_back(self, static_cast<size_t>(n));
    // Qt's font engine lives in its GUI library.
    if (std::string gui = LibraryPath("libQt6Gui.so.6"); !gui.empty()) look.paths.push_back(std::move(gui));
    // What fontconfig and Qt read from the environment, the locale among it
    // (fontconfig prefers fonts for the user's language).
    for (char** e = environ; e && *e; ++e) {
        const std::string v = *e;
        const std::string name = v.substr(0, v.find('='));
        if (name.rfind("QT_", 0) == 0 || name.rfind("FONTCONFIG", 0) == 0 || name.rfind("LC_", 0) == 0 ||
            name.rfind("LANG", 0) == 0 || name.rfind("KDE_", 0) == 0 || name.rfind("GDK_", 0) == 0 ||
            IsOneOfNames(name, {"HOME", "DESKTOP_SESSION", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
                                "XDG_SESSION_TYPE"}))
            look.environment += "env " + v + '\n';
    }
    // The configuration's entries one by one (an edited file keeps its
    // folder's time); of the folders its links point into, and of the font
    // and cache folders, their own times, which change when a package
    // replaces a file or fc-cache writes a cache after fonts came or went.
    const std::string sysroot = Variable("FONTCONFIG_SYSROOT");
    for (const char* f : {"/etc/fonts", "/etc/fonts/conf.d"}) look.folders.push_back(sysroot + f);
    for (const char* f : {"/etc/fonts/conf.avail", "/usr/share/fontconfig/conf.avail", "/usr/share/fonts",
                          "/usr/local/share/fonts", "/var/cache/fontconfig"})
        look.paths.push_back(sysroot + f);
    if (std::string file = Variable("FONTCONFIG_FILE"); !file.empty()) look.paths.push_back(std::move(file));
    std::istringstream paths(Variable("FONTCONFIG_PATH"));
    for (std::string p; std::getline(paths, p, ':');)
        if (!p.empty()) look.folders.push_back(p);
    const std::string config = HomeFolder("XDG_CONFIG_HOME", ".config");
    const std::string data = HomeFolder("XDG_DATA_HOME", ".local/share");
    const std::string cache = HomeFolder("XDG_CACHE_HOME", ".cache");
    const std::string home = Variable("HOME");
    if (!config.empty()) {
        look.folders.push_back(config + "/fontconfig");
        look.folders.push_back(config + "/fontconfig/conf.d");
    }
    if (!data.empty()) look.paths.push_back(data + "/fonts");
    if (!cache.empty()) look.paths.push_back(cache + "/fontconfig");
    if (!home.empty()) {
        look.paths.push_back(home + "/.fonts.conf");
        look.folders.push_back(home + "/.fonts.conf.d");
        look.paths.push_back(home + "/.fonts");
    }
    return look;
}

std::string FingerprintOf(const FilesToLook& look)
{
    std::string s = look.environment;
    for (const std::string& p : look.paths) AddStat(s, p);
    for (const std::string& f : look.folders) AddFolder(s, f);
    return Digest(s);
}

std::string FontFilesFingerprint() { return FingerprintOf(WhatToLookAt()); }

std::string DesktopFingerprint()
{
    if (!qGuiApp) return std::string();
    std::string s = "qt " + std::string(qVersion()) + "\nplatform " + QGuiApplication::platformName().toStdString() +
                    '\n';
    s += "general " + QFontDatabase::systemFont(QFontDatabase::GeneralFont).toString().toStdString() + '\n';
    s += "fixed " + QFontDatabase::systemFont(QFontDatabase::FixedFont).toString().toStdString() + '\n';
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        s += "screen " + std::to_string(screen->devicePixelRatio()) + ' ' + std::to_string(screen->logicalDotsPerInch()) +
             ' ' + std::to_string(screen->physicalDotsPerInch()) + '\n';
    }
    s += XftResources();
    return Digest(s);
}

}  // namespace

namespace platform {

bool OpenMeasureCache(const std::string& folderName)
{
    Cache& c = TheCache();
    if (c.reading.valid()) c.reading.wait();
    c.path.clear();
    c.files.clear();
    c.desktop.clear();
    c.storedFiles.clear();
    c.storedDesktop.clear();
    c.entries.clear();
    c.desktopChecked = false;
    c.fontsInUse.store(false);
    const std::string base = HomeFolder("XDG_CACHE_HOME", ".cache");
    if (base.empty() || folderName.empty() || folderName.find('/') != std::string::npos || folderName[0] == '.')
        return false;
    c.path = base + '/' + folderName + "/text-measures";
    std::string text;
    if (ReadFile(c.path, &text)) Parse(text, c);
    if (c.entries.empty()) return false;
    // About a hundred stats: they run while Qt starts.
    c.reading = std::async(std::launch::async, [&c, look = WhatToLookAt()]() {
        c.files = FingerprintOf(look);
        if (c.storedFiles != c.files) c.entries.clear();
    });
    return true;
}

bool CheckMeasureCache()
{
    Cache& c = TheCache();
    if (c.reading.valid()) c.reading.wait();
    if (c.path.empty()) return false;
    c.desktop = DesktopFingerprint();
    c.desktopChecked = true;
    if (c.storedDesktop != c.desktop) c.entries.clear();
    return !c.entries.empty();
}

bool MeasuresFromCache()
{
    const Cache& c = TheCache();
    return !c.path.empty() && c.desktopChecked && !c.fontsInUse.load();
}

void NoteFontsInUse()
{
    TheCache().fontsInUse.store(true);
}

bool CachedTextExtent(const LOGFONTA& font, const char* text, int length, SIZE* size)
{
    const std::string key = KeyOf(font, text, length);
    for (const Entry& e : TheCache().entries) {
        if (e.key == key) {
            size->cx = e.cx;
            size->cy = e.cy;
            return true;
        }
    }
    return false;
}

void RememberTextExtent(const LOGFONTA& font, const char* text, int length, const SIZE& size)
{
    Cache& c = TheCache();
    if (c.path.empty() || !c.desktopChecked || size.cx < 0 || size.cy < 0) return;
    const std::string key = KeyOf(font, text, length);
    c.entries.erase(std::remove_if(c.entries.begin(), c.entries.end(), [&key](const Entry& e) { return e.key == key; }),
                    c.entries.end());
    c.entries.push_back(Entry{key, size.cx, size.cy});
    while (c.entries.size() > kMaxEntries) c.entries.pop_front();
    // Measuring may have had fontconfig bring its own caches up to date:
    // the next start finds the files as they are now.
    c.files = FontFilesFingerprint();
    Write(c);
}

}  // namespace platform
