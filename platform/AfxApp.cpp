/*
 * Runs the application around one CWinApp object, which registers itself in g_app when constructed
 * and must therefore exist before AfxWinMain looks for it. AfxWinMain creates the Qt application
 * first, then RunApplication settles the names, calls InitInstance and enters the message loop
 * through Run. The profile methods keep settings in an INI file chosen by the registry key and
 * application name, so changing either one switches files. The free Afx functions reach the same
 * object and cope with its absence.
 */
#include "platform/AfxApp.h"

#include <QApplication>
#include <QSettings>

#include <memory>

#include "platform/Kernel.h"
#include "platform/MessageBox.h"
#include "platform/Resource.h"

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
    // A leading dot is kept: "/opt/game.bin" gives "game", but "/opt/.game" gives ".game".
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return CString(base.empty() ? std::string("Application") : base);
}

}  // namespace

CWinApp::CWinApp(LPCSTR appName)
{
    if (appName) {
        m_strAppName = appName;
        // The pointer refers to the text held by m_strAppName, so both must be changed together.
        // Without a name, RunApplication fills them in.
        m_pszAppName = m_strAppName;
    }
    g_app = this;
}

CWinApp::~CWinApp()
{
    // Leaves the pointer alone if a later object has taken over the registration.
    if (g_app == this) g_app = nullptr;
}

const AFX_MSGMAP* CWinApp::GetThisMessageMap()
{
    typedef CWinApp ThisClass;
    static const AFX_MSGMAP_ENTRY entries[] = {ON_COMMAND(ID_HELP, OnHelp){0, 0, 0, 0, nullptr}};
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
    // A nonzero result of ExitInstance wins: loop code 3 with exit code 0 returns 3, with exit
    // code 5 it returns 5.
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

// Opened anew for each access, so the current key and name apply. An empty key lets the
// application name serve as organisation too.
std::unique_ptr<QSettings> OpenSettings(const CString& key, LPCSTR appName)
{
    const QString organisation = QString::fromUtf8(key.GetString());
    const QString application = QString::fromUtf8(appName ? appName : "Application");
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       organisation.isEmpty() ? application : organisation, application);
}

QString SettingsKey(LPCSTR section, LPCSTR entry)
{
    // The slash makes the section an INI group, as in "CMailQuestionDlg/bMapi".
    return QString::fromUtf8(section ? section : "") + QLatin1Char('/') + QString::fromUtf8(entry ? entry : "");
}

}  // namespace

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue)
{
    auto settings = OpenSettings(m_strRegistryKey, m_pszAppName);
    const QVariant value = settings->value(SettingsKey(section, entry));
    if (!value.isValid()) return static_cast<UINT>(defaultValue);
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // Text that is not a number gives the default, like a missing entry. A stored -1 comes back as
    // 4294967295, which a cast to int turns into -1 again.
    return ok ? static_cast<UINT>(number) : static_cast<UINT>(defaultValue);
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value)
{
    auto settings = OpenSettings(m_strRegistryKey, m_pszAppName);
    settings->setValue(SettingsKey(section, entry), value);
    // Writes the file now, so that the status below covers the write itself.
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
    // A NULL value deletes the entry, and later reads get their default; an empty string is stored
    // as a value.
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

void CWinApp::OnHelp() {}

int CWinApp::DoMessageBox(LPCSTR prompt, UINT type, UINT)
{
    // An icon chosen by the caller is kept. Otherwise the buttons decide: OK boxes get the
    // exclamation mark, yes/no boxes the question mark, other types none.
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
    // A hidden active window gives way to the main window as the box's owner.
    if (owner && !IsWindowVisible(owner) && m_pMainWnd && owner != m_pMainWnd->m_hWnd) owner = m_pMainWnd->m_hWnd;
    return MessageBoxA(owner, prompt, m_pszAppName ? m_pszAppName : "", type);
}

int CWinApp::RunApplication()
{
    // The name must be settled before InitInstance, which may already read settings from the file
    // it selects.
    if (!m_pszAppName) {
        m_strAppName = ExecutableBaseName();
        m_pszAppName = m_strAppName;
    }
    m_strExeName = ExecutableBaseName();
    m_pszExeName = m_strExeName;
    if (qApp) qApp->setApplicationName(QString::fromUtf8(m_pszAppName));
    if (!InitInstance()) {
        // A refused start skips the message loop, but a main window already created is destroyed
        // and ExitInstance still supplies the exit code.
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
    // Without an application object the box has no owner, an empty title and no icon added by
    // default.
    return MessageBoxA(nullptr, text, "", type);
}

int AfxWinMain(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Otherwise Qt would quit once its last window closed, for instance a dialog shown before the
    // main window.
    QApplication::setQuitOnLastWindowClosed(false);
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    return app->RunApplication();
}
