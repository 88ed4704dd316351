// Helpers for tests that meet modal dialogs and message boxes: they answer
// from a timer, which fires inside the modal loop, and record what was shown.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/user/MessageBox.h"
#include "platform/internal/WindowObject.h"

namespace dialogtest {

// Processes events for about ms milliseconds (at least once).
inline void Pump(int ms = 0)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (clock.elapsed() < ms);
}

// What a message box showed.
struct MessageBoxSeen {
    bool shown = false;
    std::string text;
    std::string caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    UINT type = 0;
    bool ownerEnabled = true;  // whether the owner given to the test was enabled meanwhile
    bool closedByEscape = false;
    std::vector<std::string> buttons;
};

inline QMessageBox* VisibleMessageBox()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible() && box->objectName() == QLatin1String(platform::kMessageBoxObjectName))
            return box;
    }
    return nullptr;
}

inline QMessageBox::StandardButton StandardButtonOf(int answer)
{
    switch (answer) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

// Answers the next message box of the layer with the button of answer
// (IDOK, IDCANCEL, IDYES, IDNO, ...), or presses Esc when answer is 0; a box
// that ignores Esc is then answered with fallback. owner, if given, is looked
// at while the box is open. Gives up after timeoutMs.
inline std::shared_ptr<MessageBoxSeen> AnswerNextMessageBox(int answer, HWND owner = nullptr, int fallback = 0,
                                                            int timeoutMs = 5000)
{
    auto seen = std::make_shared<MessageBoxSeen>();
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=]() {
        QMessageBox* box = VisibleMessageBox();
        if (!box) {
            if (clock->elapsed() > timeoutMs) {
                timer->stop();
                timer->deleteLater();
                delete clock;
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        delete clock;
        seen->shown = true;
        seen->text = box->text().toStdString();
        seen->caption = box->windowTitle().toStdString();
        seen->icon = box->icon();
        seen->type = box->property("platformType").toUInt();
        seen->ownerEnabled = owner ? IsWindowEnabled(owner) != FALSE : true;
        for (QAbstractButton* b : box->buttons()) seen->buttons.push_back(b->text().toStdString());
        if (answer == 0) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &release);
            seen->closedByEscape = !box->isVisible();
            if (fallback && box->isVisible()) {
                if (QAbstractButton* b = box->button(StandardButtonOf(fallback))) b->click();
            }
            return;
        }
        if (QAbstractButton* b = box->button(StandardButtonOf(answer))) b->click();
    });
    timer->start();
    return seen;
}

inline bool IsDialogWindow(HWND hwnd)
{
    return platform::IsLiveWindow(hwnd) && hwnd->className == "#32770" && !hwnd->parent;
}

inline std::string DialogCaption(HWND w)
{
    char text[256] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
}

// Runs action once with the first dialog window that becomes visible after
// this call (from a timer, so also inside the dialog's modal loop). The
// dialogs shown before are known by handle and caption: a dialog made once
// another has gone may get that one's handle.
inline void WhenDialogShows(std::function<void(HWND)> action, int timeoutMs = 5000)
{
    auto before = std::make_shared<std::map<HWND, std::string>>();
    for (HWND w : platform::AllWindows())
        if (IsDialogWindow(w) && IsWindowVisible(w)) (*before)[w] = DialogCaption(w);
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=]() {
        for (HWND w : platform::AllWindows()) {
            if (!IsDialogWindow(w) || !IsWindowVisible(w)) continue;
            const auto seen = before->find(w);
            if (seen == before->end() || seen->second != DialogCaption(w)) {
                timer->stop();
                timer->deleteLater();
                delete clock;
                action(w);
                return;
            }
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
        }
    });
    timer->start();
}

// Runs action once with the first visible dialog window whose caption starts
// with the text (from a timer, so also inside its modal loop); gives up after
// about five seconds.
inline void WhenCaptionShows(const std::string& caption, std::function<void(HWND)> action)
{
    auto* timer = new QTimer(qApp);
    auto* waited = new int(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=]() {
        for (HWND w : platform::AllWindows()) {
            char text[128] = {};
            GetWindowTextA(w, text, sizeof(text));
            if (IsDialogWindow(w) && IsWindowVisible(w) && std::string(text).rfind(caption, 0) == 0) {
                timer->stop();
                timer->deleteLater();
                delete waited;
                action(w);
                return;
            }
        }
        if (++*waited > 500) {
            timer->stop();
            timer->deleteLater();
            delete waited;
        }
    });
    timer->start();
}

}  // namespace dialogtest
