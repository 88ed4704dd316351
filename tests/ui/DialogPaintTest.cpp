// The first paint of each of the game's dialogs on the offscreen platform,
// read back from its pixels once it has shown and before anything touches
// it: the about box, the high scores, the name, the mail question and the
// mail dialog, and a message box. The dialog's ground is the button face
// everywhere a control does not draw (inside the group boxes too); every
// label, check box and radio button stands on that same colour (a link
// too, whose ground is what the dialog painted under it); a group box's
// title sits on its frame line, set in from the frame's end.
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "mail/MailQuestionDlg.h"
#include "mail/SendMailDlg.h"
#include "platform/Afx.h"
#include "platform/internal/WindowObject.h"
#include "tests/platform/DialogTestSupport.h"
#include "ui/AboutDlg.h"
#include "ui/NameDlg.h"
#include "ui/ScoresDlg.h"

namespace {

namespace fs = std::filesystem;
using dialogtest::Pump;

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("Quorvel") {}
};
CTestApp g_app;

COLORREF At(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

std::string Hex(COLORREF c)
{
    char text[16];
    std::snprintf(text, sizeof(text), "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

bool Dark(COLORREF c)
{
    return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
}

struct Control {
    std::string name;  // class and text, for the messages
    QRect rect;        // in the dialog's client pixels
    enum Kind { Ground, GroupBox, Other } kind = Other;
    bool titled = false;
};

std::vector<Control> ControlsOf(HWND dialog)
{
    std::vector<Control> controls;
    for (HWND child : platform::ChildrenOf(dialog)) {
        if (!IsWindowVisible(child)) continue;
        char cls[32] = "";
        char text[128] = "";
        GetClassNameA(child, cls, sizeof(cls));
        GetWindowTextA(child, text, sizeof(text));
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        Control c;
        c.name = std::string(cls) + " \"" + text + "\"";
        c.rect = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
        const std::string kind = cls;
        if (kind == "STATIC") {
            const DWORD type = style & SS_TYPEMASK;
            if (type != SS_BITMAP && type != SS_ICON) c.kind = Control::Ground;
        } else if (kind == "BUTTON") {
            switch (style & BS_TYPEMASK) {
            case BS_GROUPBOX:
                c.kind = Control::GroupBox;
                c.titled = text[0] != '\0';
                break;
            case BS_CHECKBOX:
            case BS_AUTOCHECKBOX:
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON: c.kind = Control::Ground; break;
            default: break;
            }
        }
        controls.push_back(c);
    }
    return controls;
}

// What is wrong with the first paint of a dialog; empty when nothing is.
std::vector<std::string> FaultsOf(const QImage& image, const std::vector<Control>& controls)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    std::vector<std::string> faults;

    // The dialog's ground: everything but the controls, and of a group box
    // everything but its frame and title band.
    std::vector<bool> ground(static_cast<size_t>(image.width() * image.height()), true);
    auto cut = [&](const QRect& r) {
        const QRect in = r.intersected(image.rect());
        for (int y = in.top(); y <= in.bottom(); ++y)
            for (int x = in.left(); x <= in.right(); ++x) ground[static_cast<size_t>(y * image.width() + x)] = false;
    };
    for (const Control& c : controls) {
        if (c.kind != Control::GroupBox) {
            cut(c.rect);
            continue;
        }
        const QRect& r = c.rect;
        cut(QRect(r.left(), r.top(), r.width(), 16));
        cut(QRect(r.left(), r.top(), 2, r.height()));
        cut(QRect(r.right() - 1, r.top(), 2, r.height()));
        cut(QRect(r.left(), r.bottom() - 1, r.width(), 2));
    }
    std::map<COLORREF, int> others;
    QPoint first(-1, -1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!ground[static_cast<size_t>(y * image.width() + x)] || At(image, x, y) == face) continue;
            if (first.x() < 0) first = QPoint(x, y);
            ++others[At(image, x, y)];
        }
    for (auto [colour, n] : others) {
        std::ostringstream out;
        out << "the dialog's ground shows " << Hex(colour) << " at " << n << " pixels (first at " << first.x() << ","
            << first.y() << "), not " << Hex(face);
        faults.push_back(out.str());
    }

    for (const Control& c : controls) {
        const QRect r = c.rect.intersected(image.rect());
        if (c.kind == Control::Ground) {
            // The colour most of its pixels show is its ground.
            std::map<COLORREF, int> count;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) ++count[At(image, x, y)];
            auto most = count.begin();
            for (auto it = count.begin(); it != count.end(); ++it)
                if (it->second > most->second) most = it;
            if (most != count.end() && most->first != face)
                faults.push_back(c.name + " stands on " + Hex(most->first) + ", not " + Hex(face));
        }
        if (c.kind == Control::GroupBox && c.titled) {
            int line = -1;
            for (int y = r.top(); y < r.top() + 20 && line < 0; ++y)
                if (At(image, r.left(), y) == shadow) line = y;
            int minX = 1 << 20, minY = 1 << 20, maxY = -1;
            for (int y = r.top(); y < r.top() + 20; ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (Dark(At(image, x, y))) {
                        minX = std::min(minX, x);
                        minY = std::min(minY, y);
                        maxY = std::max(maxY, y);
                    }
            std::ostringstream out;
            out << c.name << ": frame line at " << line << ", title from " << minX << " in rows " << minY << ".."
                << maxY << ", the box from " << r.left() << "," << r.top();
            if (line < 0) faults.push_back(out.str() + ": no frame line at its left end");
            else if (maxY < 0) faults.push_back(out.str() + ": no title");
            else if (!(minY < line && line < maxY)) faults.push_back(out.str() + ": the title is not on the line");
            else if (minX < r.left() + 6) faults.push_back(out.str() + ": the title is not set in from the frame's end");
        }
    }
    return faults;
}

std::string Joined(const std::vector<std::string>& faults)
{
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    return all;
}

struct Seen {
    bool shown = false;
    QSize size;
    std::vector<std::string> faults;
};

// Runs the dialog that `run` opens and reads its first paint: the paints
// that its showing asked for are done, and nothing else happened.
Seen FirstPaintOf(const std::function<void()>& run)
{
    Seen seen;
    dialogtest::WhenDialogShows([&](HWND hwnd) {
        Pump(50);
        seen.shown = true;
        const QImage image = platform::WidgetOf(hwnd)->grab().toImage();
        seen.size = image.size();
        seen.faults = FaultsOf(image, ControlsOf(hwnd));
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    run();
    Pump();
    return seen;
}

class DialogPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("quorvel-paint-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "scores.dat", std::ios::binary) << std::string(1280, '\0');
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(DialogPaintTest, EachDialogsFirstPaintIsOneGroundWithItsTitlesOnTheirFrames)
{
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"about",
         [] {
             CAboutDlg dlg;
             dlg.DoModal();
         }},
        {"high scores",
         [this] {
             CScoresDlg dlg;
             dlg.ShowScores(dir.c_str(), 0);
         }},
        {"name",
         [] {
             CNameDlg dlg;
             dlg.DoModal();
         }},
        {"mail question",
         [] {
             CMailQuestionDlg dlg;
             dlg.DoModal();
         }},
        {"mail",
         [] {
             CSendMailDlg dlg;
             dlg.DoModal();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Seen seen = FirstPaintOf(c.run);
        ASSERT_TRUE(seen.shown);
        EXPECT_GT(seen.size.width(), 100);
        EXPECT_TRUE(seen.faults.empty()) << Joined(seen.faults);
    }
}

// A message box is the layer's too: its ground is the dialogs' colour.
TEST_F(DialogPaintTest, AMessageBoxStandsOnTheDialogsGround)
{
    QImage image;
    QTimer::singleShot(0, [&] {
        auto* timer = new QTimer(qApp);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            QMessageBox* box = dialogtest::VisibleMessageBox();
            if (!box) return;
            timer->stop();
            timer->deleteLater();
            Pump(30);
            image = box->grab().toImage();
            box->button(QMessageBox::Ok)->click();
        });
        timer->start();
    });
    AfxMessageBox("Something to say.", MB_OK | MB_ICONINFORMATION);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(Hex(At(image, 2, 2)), Hex(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(Hex(At(image, image.width() - 3, image.height() / 2)), Hex(GetSysColor(COLOR_BTNFACE)));
}

}  // namespace
