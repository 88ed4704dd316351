#include "platform/afx/AfxApp.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPixmapCache>
#include <QSettings>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <malloc.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/internal/WindowObject.h"
#include "platform/sound/Sound.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/MessageBox.h"
#include "platform/user/Resource.h"

namespace {

CWinApp* g_app = nullptr;

CString ExecutableBaseName()
{
    char path[MAX_PATH * 4] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string full(path, n);
    const size_t slash = full.find_last_of('/');
    std::string base = slash == std::string::npos ? full : full.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return CString(base.empty() ? std::string("Application") : base);
}

// A sound is late unless an output is attached before it, and outputs stay
// attached only for a moment after the last sound (platform/sound/Sound.cpp).
// Every sound follows some input to the board, and the pointer's way to a
// pad or a button takes far longer than the attaching: so each input to the
// board attaches an output, or keeps it attached, on the sound thread. A
// start-up that nobody touches opens no output at all, nor does input to a
// dialog (the board is disabled meanwhile).
class SoundOnInput : public QObject {
public:
    explicit SoundOnInput(QObject* application) : QObject(application) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TabletPress: {
            if (!event->spontaneous() || !watched->isWidgetType()) break;
            const QWidget* window = static_cast<QWidget*>(watched)->window();
            const CWinApp* app = AfxGetApp();
            const HWND board = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
            if (board && board->widget == window && window->isEnabled()) platform::PrepareSoundOutput();
            break;
        }
        default: break;
        }
        return false;
    }
};

bool IsInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::ContextMenu:
        return true;
    default: return false;
    }
}

// Work that waits for the first input of the process (AfxPutOffUntilInput):
// each waiting window is sent its message with AFX_BEFORE_INPUT before any
// input event is handled, and with AFX_BEFORE_SHOWN while its top-level
// window is being shown; an answer of TRUE means it waits no more. Screen
// readers read the windows without any input: once Qt's accessibility is
// active, the windows are sent AFX_BEFORE_INPUT.
class BeforeFirstInput : public QObject, public QAccessible::ActivationObserver {
public:
    static BeforeFirstInput* Instance()
    {
        static BeforeFirstInput* instance = nullptr;
        if (!instance && qApp) instance = new BeforeFirstInput(qApp);
        return instance;
    }

    bool Over() const { return m_over; }
    void Add(HWND hwnd, UINT message)
    {
        m_waiting.push_back({hwnd, message});
        if (!m_watching) {
            m_watching = true;
            qApp->installEventFilter(this);
        }
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (IsInput(event)) {
            End();
        } else if (event->type() == QEvent::Show && object->isWidgetType() &&
                   static_cast<QWidget*>(object)->isWindow()) {
            Send(AFX_BEFORE_SHOWN, static_cast<QWidget*>(object));
        }
        return false;
    }
    void accessibilityActiveChanged(bool active) override
    {
        if (active) End();
    }

private:
    struct Waiting {
        HWND hwnd;
        UINT message;
    };

    explicit BeforeFirstInput(QObject* application) : QObject(application)
    {
        QAccessible::installActivationObserver(this);
        m_over = QAccessible::isActive();
    }
    ~BeforeFirstInput() override { QAccessible::removeActivationObserver(this); }

    void End()
    {
        if (m_over) return;
        m_over = true;
        if (m_watching) qApp->removeEventFilter(this);
        m_watching = false;
        Send(AFX_BEFORE_INPUT, nullptr);
        m_waiting.clear();
    }

    // To every waiting window, or to those whose top-level window is shown.
    void Send(WPARAM reason, const QWidget* shown)
    {
        std::vector<Waiting> now;
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            const bool live = platform::IsLiveWindow(it->hwnd);
            const QWidget* widget = live ? platform::WidgetOf(it->hwnd) : nullptr;
            if (!live || !shown || (widget && widget->window() == shown)) {
                if (live) now.push_back(*it);
                it = m_waiting.erase(it);
            } else {
                ++it;
            }
        }
        for (const Waiting& w : now)
            if (platform::IsLiveWindow(w.hwnd) && !::SendMessageA(w.hwnd, w.message, reason, 0) && shown)
                m_waiting.push_back(w);
    }

    std::vector<Waiting> m_waiting;
    bool m_watching = false;
    bool m_over = false;
};

}  // namespace

BOOL AfxPutOffUntilInput(HWND hwnd, UINT message)
{
    BeforeFirstInput* waiting = BeforeFirstInput::Instance();
    const QWidget* widget = platform::WidgetOf(hwnd);
    if (!waiting || waiting->Over() || !widget || widget->window()->isVisible()) return FALSE;
    waiting->Add(hwnd, message);
    return TRUE;
}

CWinApp::CWinApp(LPCSTR appName)
{
    if (appName) {
        m_strAppName = appName;
        m_pszAppName = m_strAppName;
    }
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this) g_app = nullptr;
}

const AFX_MSGMAP* CWinApp::GetThisMessageMap()
{
    // ID_HELP is the application's to route: its own map names OnHelp.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CWinApp::GetMessageMap() const
{
    return GetThisMessageMap();
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

int CWinApp::Run()
{
    const int code = RunMessageLoop();
    const int exitCode = ExitInstance();
    return exitCode != 0 ? exitCode : code;
}

BOOL CWinApp::PreTranslateMessage(MSG*)
{
    return FALSE;
}

void CWinApp::SetRegistryKey(LPCSTR key)
{
    m_strRegistryKey = key ? key : "";
    m_pszRegistryKey = m_strRegistryKey;
}

namespace {

std::unique_ptr<QSettings> OpenSettings(const CString& key, LPCSTR appName)
{
    const QString organisation = QString::fromUtf8(key.GetString());
    const QString application = QString::fromUtf8(appName ? appName : "Application");
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       organisation.isEmpty() ? application : organisation, application);
}

// A stored decimal number as an int: one that does not fit saturates at the
// nearest end of the range, so a huge level stays the highest and a huge
// flag stays set; anything that is not a number gives the default.
int ProfileIntFromText(const std::string& stored, int defaultValue)
{
    size_t first = stored.find_first_not_of(" \t");
    const size_t last = stored.find_last_not_of(" \t");
    if (first == std::string::npos) return defaultValue;
    const bool negative = stored[first] == '-';
    if (stored[first] == '+' || negative) ++first;
    if (first > last) return defaultValue;
    const std::string_view digits(stored.data() + first, last + 1 - first);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return defaultValue;
    const size_t significant = digits.find_first_not_of('0');
    if (significant == std::string_view::npos) return 0;
    const std::string_view value = digits.substr(significant);
    if (value.size() > 10) return negative ? INT_MIN : INT_MAX;  // eleven digits or more: far outside an int
    int64_t magnitude = 0;
    for (char c : value) magnitude = magnitude * 10 + (c - '0');
    const int64_t number = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<int64_t>(number, INT_MIN, INT_MAX));
}

QString SettingsKey(LPCSTR section, LPCSTR entry)
{
    return QString::fromUtf8(section ? section : "") + QLatin1Char('/') + QString::fromUtf8(entry ? entry : "");
}

}  // namespace

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue)
{
    auto settings = OpenSettings(m_strRegistryKey, m_pszAppName);
    const QVariant value = settings->value(SettingsKey(section, entry));
    if (!value.isValid()) return static_cast<UINT>(defaultValue);
    // Callers read the result as the int that WriteProfileInt stored.
    return static_cast<UINT>(ProfileIntFromText(value.toString().toStdString(), defaultValue));
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value)
{
    auto settings = OpenSettings(m_strRegistryKey, m_pszAppName);
    settings->setValue(SettingsKey(section, entry), value);
    settings->sync();
    return settings->status() == QSettings::NoError ? TRUE : FALSE;
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue)
{
    auto settings = OpenSettings(m_strRegistryKey, m_pszAppName);
    const QVariant value = settings->value(SettingsKey(section, entry));
    if (!value.isValid()) return CString(defaultValue ? defaultValue : "");
    return CString(value.toString().toUtf8().toStdString());
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value)
{
    auto settings = OpenSettings(m_strRegistryKey, m_pszAppName);
    if (value) settings->setValue(SettingsKey(section, entry), QString::fromUtf8(value));
    else settings->remove(SettingsKey(section, entry));
    settings->sync();
    return settings->status() == QSettings::NoError ? TRUE : FALSE;
}

CString CWinApp::GetProfilePath() const
{
    auto settings = OpenSettings(m_strRegistryKey, m_pszAppName);
    return CString(settings->fileName().toUtf8().toStdString());
}

HICON CWinApp::LoadIcon(UINT id) const
{
    return LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
}

HCURSOR CWinApp::LoadCursor(UINT id) const
{
    return LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
}

HCURSOR CWinApp::LoadStandardCursor(LPCSTR name) const
{
    return LoadCursorA(nullptr, name);
}

void CWinApp::OnHelp()
{
    // Help for the current context would open the application's help file
    // in the system's help program: no help file ships with the program and
    // no key is turned into ID_HELP, so there is nothing to show.
}

int CWinApp::DoMessageBox(LPCSTR prompt, UINT type, UINT)
{
    if ((type & MB_ICONMASK) == 0) {
        switch (type & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL: type |= MB_ICONEXCLAMATION; break;
        case MB_YESNO:
        case MB_YESNOCANCEL: type |= MB_ICONQUESTION; break;
        default: break;
        }
    }
    HWND owner = GetActiveWindow();
    if (!owner && m_pMainWnd) owner = m_pMainWnd->m_hWnd;
    if (owner && !IsWindowVisible(owner) && m_pMainWnd && owner != m_pMainWnd->m_hWnd) owner = m_pMainWnd->m_hWnd;
    const int answer = MessageBoxA(owner, prompt, m_pszAppName ? m_pszAppName : "", type);
    AfxKeepStayDisabled(owner);
    return answer;
}

int CWinApp::RunApplication()
{
    if (!m_pszAppName) {
        m_strAppName = ExecutableBaseName();
        m_pszAppName = m_strAppName;
    }
    m_strExeName = ExecutableBaseName();
    m_pszExeName = m_strExeName;
    if (qApp) qApp->setApplicationName(QString::fromUtf8(m_pszAppName));
    if (!InitInstance()) {
        if (m_pMainWnd && IsWindow(m_pMainWnd->m_hWnd)) m_pMainWnd->DestroyWindow();
        return ExitInstance();
    }
    return Run();
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

LPCSTR AfxGetAppName()
{
    return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : "";
}

HINSTANCE AfxGetInstanceHandle()
{
    return AfxGetResourceHandle();
}

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId)
{
    if (g_app) return g_app->DoMessageBox(text, type, helpId);
    return MessageBoxA(nullptr, text, "", type);
}

namespace {

// The value after a Qt command-line option ("-platform offscreen", also
// written "--platform"), or null.
const char* OptionValue(int argc, char** argv, const char* option)
{
    for (int i = 1; i + 1 < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-' && arg[1] == '-') ++arg;
        if (arg[0] == '-' && std::strcmp(arg + 1, option) == 0) return argv[i + 1];
    }
    return nullptr;
}

// The platforms chosen with "-platform" or QT_QPA_PLATFORM, in the order Qt
// tries them ("wayland;xcb" falls back to xcb), without their options
// ("xcb:option"); none when nothing is chosen.
std::vector<std::string> ChosenPlatforms(int argc, char** argv)
{
    const char* chosen = OptionValue(argc, argv, "platform");
    if (!chosen || !*chosen) chosen = std::getenv("QT_QPA_PLATFORM");
    std::vector<std::string> names;
    std::string list = chosen ? chosen : "";
    size_t start = 0;
    while (start <= list.size()) {
        size_t stop = list.find(';', start);
        if (stop == std::string::npos) stop = list.size();
        std::string name = list.substr(start, stop - start);
        name = name.substr(0, name.find(':'));
        if (!name.empty()) names.push_back(name);
        start = stop + 1;
    }
    return names;
}

// Whether an X server answers on the display. libxcb is the library Qt's
// xcb platform connects with; it is loaded here only when that platform is
// chosen, so runs on other platforms do not need it.
bool CanConnectToX(const std::string& display)
{
    void* library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) return true;  // Qt's xcb platform cannot load either and says so itself
    auto* connect = reinterpret_cast<decltype(&xcb_connect)>(dlsym(library, "xcb_connect"));
    auto* hasError = reinterpret_cast<decltype(&xcb_connection_has_error)>(dlsym(library, "xcb_connection_has_error"));
    auto* disconnect = reinterpret_cast<decltype(&xcb_disconnect)>(dlsym(library, "xcb_disconnect"));
    bool connected = true;
    if (connect && hasError && disconnect) {
        // Never null: a failed connection is an error object to free.
        xcb_connection_t* connection = connect(display.c_str(), nullptr);
        connected = hasError(connection) == 0;
        disconnect(connection);
    }
    dlclose(library);
    return connected;
}

// Whether a Wayland compositor answers where WAYLAND_DISPLAY says (a socket
// name in XDG_RUNTIME_DIR, or a path), or has handed over its connection.
bool CanConnectToWayland()
{
    const char* handed = std::getenv("WAYLAND_SOCKET");
    if (handed && *handed) return true;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return false;
    std::string path = name;
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return connected;
}

// Whether Qt has its Wayland platform (Debian's qt6-wayland), where Qt
// looks for platforms: QT_PLUGIN_PATH, then its own plugin folder.
bool WaylandPlatformInstalled()
{
    QStringList folders;
    const QString variable = qEnvironmentVariable("QT_PLUGIN_PATH");
    if (!variable.isEmpty()) folders = variable.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& folder : folders)
        if (QFileInfo::exists(folder + QStringLiteral("/platforms/libqwayland-generic.so"))) return true;
    return false;
}

}  // namespace

platform::PlatformChoice platform::ChoosePlatform(int argc, char** argv)
{
    const std::vector<std::string> chosen = ChosenPlatforms(argc, argv);
    // Another platform, or a fallback after xcb, is Qt's to start.
    if (std::any_of(chosen.begin(), chosen.end(), [](const std::string& n) { return n != "xcb"; })) return {};
    const char* option = OptionValue(argc, argv, "display");
    const char* variable = std::getenv("DISPLAY");
    const std::string display = option ? option : (variable ? variable : "");
    // Only X gives the board its shape, its own moves and staying above
    // other windows: X it is wherever a server answers, XWayland included.
    if (!display.empty() && CanConnectToX(display)) return {chosen.empty() ? "xcb" : "", ""};
    const bool wayland = chosen.empty() && CanConnectToWayland();
    if (wayland && WaylandPlatformInstalled()) return {"wayland", ""};
    const std::string program = ExecutableBaseName().GetString();
    const std::string needs = program + (wayland ? " needs an X display or Qt's Wayland platform (qt6-wayland)" : " needs an X display");
    if (display.empty()) return {"", needs + ", but DISPLAY is not set."};
    return {"", needs + ", but cannot connect to \"" + display + "\"."};
}

int AfxWinMain(int argc, char** argv)
{
    // The start decodes pictures and builds regions from them one after the
    // other, each with blocks of up to a megabyte that live only for a
    // moment. glibc maps each such block afresh and unmaps it when freed,
    // and faulting in and clearing those pages was a third of the start's
    // work; from the heap, the next block reuses the last one's pages.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    // Checked before Qt loads its platform: Qt ends a failed platform with
    // an abort and a hint to reinstall.
    const platform::PlatformChoice choice = platform::ChoosePlatform(argc, argv);
    if (!choice.problem.empty()) {
        std::fprintf(stderr, "%s\n", choice.problem.c_str());
        return 1;
    }
    // The choice goes to Qt as its own option, so that the programs the
    // game starts see the environment as it was.
    std::vector<char*> arguments(argv, argv + argc);
    std::string platformOption = "-platform";
    std::string platformName = choice.platform;
    if (!platformName.empty()) {
        arguments.push_back(platformOption.data());
        arguments.push_back(platformName.data());
    }
    arguments.push_back(nullptr);
    int count = static_cast<int>(arguments.size()) - 1;
    QApplication application(count, arguments.data());
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's pixmap cache trims itself on a 30-second timer that would wake
    // the idle game; what Qt keeps there (the style's pieces of the slider,
    // icons at other sizes) is cheap to draw again.
    QPixmapCache::setCacheLimit(0);
    application.installEventFilter(new SoundOnInput(&application));
    CWinApp* app = AfxGetApp();
    // exit() while the application runs (Qt's xcb platform calls it when
    // the X connection breaks) would destroy the static application object
    // and the windows it holds after Qt's own static data: the process ends
    // there instead, with that status.
    static bool running = false;
    static const bool registered = on_exit(
        [](int status, void*) {
            if (!running) return;
            std::fflush(nullptr);
            _exit(status);
        },
        nullptr) == 0;
    running = registered;
    const int code = app ? app->RunApplication() : 1;
    running = false;
    return code;
}
