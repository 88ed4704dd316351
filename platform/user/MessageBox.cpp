// Message boxes on QMessageBox, modal to their owner's top-level window.
#include "platform/user/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QStringList>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/internal/FrameCentre.h"
#include "platform/internal/SystemPalette.h"
#include "platform/internal/WindowObject.h"
#include "platform/kernel/Language.h"

namespace platform {

const char* const kMessageBoxObjectName = "platform-message-box";

namespace {

int g_beepCount = 0;
UINT g_lastBeep = 0;

// Pairs Qt's button with the id that MessageBoxA returns for it.
struct ButtonKind {
    QMessageBox::StandardButton qt;
    int id;
};

// The buttons of each MB_ type, in the order Windows shows them.
std::vector<ButtonKind> ButtonsOf(UINT type)
{
    // Only the low four bits choose the set. MB_OK and unknown values fall to the default, so the
    // list is never empty and its first element can be used unchecked.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOfType(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Windows answers Esc with Cancel, or with OK in a box whose only button is
// OK; a box without either ignores Esc and offers no close box.
class EscapeBlocker : public QObject {
public:
    // Sits on the box, not on its buttons: a key that the focused button does not take is passed
    // by Qt to the box, where the filter sees it first.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
        if (event->type() == QEvent::Close) {
            // Close events start out accepted; ignoring this one tells Qt that the close was
            // refused, and returning true keeps the box's own handler from running.
            event->ignore();
            return true;
        }
        return false;
    }
};

// Ctrl+C puts the box's caption, text and buttons on the clipboard, laid
// out as Windows does it.
class CopyOnCtrlC : public QObject {
public:
    explicit CopyOnCtrlC(QMessageBox* box) : m_box(box) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
            return false;
        const QString rule = QStringLiteral("---------------------------\n");
        QStringList buttons;
        // text() returns a copy, so stripping the mnemonic marker ("&Yes" becomes "Yes") leaves
        // the button itself unchanged.
        for (QAbstractButton* b : m_box->buttons()) buttons << b->text().remove(QLatin1Char('&'));
        // For a Yes/No box the button line reads "Yes   No   ": three spaces after each name, the
        // last one included.
        QGuiApplication::clipboard()->setText(rule + m_box->windowTitle() + QLatin1Char('\n') + rule + m_box->text() +
                                              QLatin1Char('\n') + rule + buttons.join(QStringLiteral("   ")) +
                                              QStringLiteral("   \n") + rule);
        return true;
    }

private:
    QMessageBox* m_box;
};

// A box shows in the middle of its owner. Qt places a box before it
// has its size and guesses at the frame; so the box is placed again once
// its own show handling has sized it, before it maps, and its frame is
// centred on the same point once a window manager has framed it.
class CentreOnOwner : public QObject {
public:
    explicit CentreOnOwner(QWidget* owner) : m_owner(owner) {}
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show || m_inShow) return false;
        auto* box = static_cast<QWidget*>(object);
        m_inShow = true;
        object->event(event);
        m_inShow = false;
        QRectF area;
        if (m_owner) area = m_owner->frameGeometry();
        else if (const QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
        if (area.isValid()) {
            const QPointF centre = area.center();
            box->move(qRound(centre.x() - box->width() / 2.0), qRound(centre.y() - box->height() / 2.0));
            if (!m_framed) CentreFrameWhenKnown(box, centre);
            m_framed = true;
        }
        return true;
    }

private:
    QPointer<QWidget> m_owner;
    bool m_inShow = false;
    bool m_framed = false;
};

}  // namespace

void LoadSystemTexts()
{
    // Qt's own catalogue for the language of the messages' locale
    // ("de_AT.UTF-8" gives qtbase_de); "C", "POSIX" and English need none.
    const char* locale = MessagesLocale();
    std::string name = locale ? locale : "";
    name = name.substr(0, name.find_first_of("_.@"));
    if (name == "C" || name == "POSIX" || name == "en") name.clear();
    static std::string loaded;
    static QTranslator* translator = nullptr;
    if (name == loaded) return;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    loaded = name;
    if (name.empty() || !qApp) return;
    auto* next = new QTranslator(qApp);
    if (next->load(QStringLiteral("qtbase_") + QString::fromStdString(name),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(next)) {
        translator = next;
    } else {
        delete next;
    }
}

int MessageBeepCount()
{
    return g_beepCount;
}

UINT LastMessageBeepType()
{
    return g_lastBeep;
}

}  // namespace platform

using namespace platform;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (!qApp) return 0;
    HWND top = IsLiveWindow(owner) ? GetAncestorTopLevel(owner) : nullptr;
    QWidget* parent = top ? WidgetOf(top) : nullptr;

    LoadSystemTexts();
    QMessageBox box(parent);
    box.setObjectName(QString::fromLatin1(kMessageBoxObjectName));
    box.setPalette(SystemPalette());  // the dialogs' colours
    box.setProperty("platformType", static_cast<uint>(type));
    box.setWindowTitle(QString::fromUtf8(caption ? caption : "Error"));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromUtf8(text ? text : ""));
    box.setIcon(IconOfType(type));

    const std::vector<ButtonKind> kinds = ButtonsOf(type);
    std::vector<QPushButton*> buttons;
    for (const ButtonKind& kind : kinds) buttons.push_back(box.addButton(kind.qt));
    const size_t defaultIndex = static_cast<size_t>((type & MB_DEFMASK) >> 8);
    box.setDefaultButton(buttons[defaultIndex < buttons.size() ? defaultIndex : 0]);

    QPushButton* escape = nullptr;
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].id == IDCANCEL) escape = buttons[i];
    if (!escape && kinds.size() == 1) escape = buttons[0];
    CopyOnCtrlC copier(&box);
    box.installEventFilter(&copier);
    CentreOnOwner centring(parent);
    box.installEventFilter(&centring);
    EscapeBlocker blocker;
    if (escape) {
        box.setEscapeButton(escape);
    } else {
        box.installEventFilter(&blocker);
        box.setWindowFlags((box.windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                           ~Qt::WindowCloseButtonHint);
    }
    if (type & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    HWND disabled = DisableModalOwner(top);
    box.exec();
    RestoreModalOwner(disabled);
    // An owner that an outer modal loop keeps disabled is not activated: the
    // window of that loop keeps the keyboard.
    if (top && IsWindow(top) && IsWindowEnabled(top)) SetActiveWindow(top);

    QAbstractButton* clicked = box.clickedButton();
    for (size_t i = 0; i < kinds.size(); ++i)
        if (clicked == buttons[i]) return kinds[i].id;
    return escape ? kinds[static_cast<size_t>(std::find(buttons.begin(), buttons.end(), escape) - buttons.begin())].id
                  : kinds.front().id;
}

BOOL MessageBeep(UINT type)
{
    // The count and type are kept for MessageBeepCount and LastMessageBeepType; the type does not
    // alter the sound, since Qt's beep takes none.
    ++g_beepCount;
    g_lastBeep = type;
    QApplication::beep();
    return TRUE;
}
