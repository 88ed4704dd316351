// The about box on the offscreen platform, on a desktop of the test's own:
// its caption and place, its texts, picture and icon, its three links and
// where they lead, its OK button, the keys that close it, and the link
// colours it leaves behind for every other link.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/Afx.h"
#include "platform/internal/WindowObject.h"
#include "platform/internal/WindowSurface.h"
#include "res/resource.h"
#include "tests/platform/DialogTestSupport.h"
#include "tests/platform/shell/XdgTree.h"
#include "ui/AboutDlg.h"

namespace {

namespace fs = std::filesystem;
using dialogtest::Pump;
using xdgtest::XdgTree;
using Words = std::vector<std::string>;

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("Quorvel") {}
};
// Being at namespace scope, the application object is constructed before main, so it already
// exists when a test opens its first dialog.
CTestApp g_app;

// Runs the about box; `inside` sees it while it runs and closes it.
INT_PTR RunAbout(std::function<void(CAboutDlg&, HWND)> inside)
{
    CAboutDlg dlg;
    // The callback has to be in place before DoModal, which does not return until the dialog has
    // ended. It holds dlg and inside by reference, which is sound because both outlive that call.
    // For the same reason inside must end the dialog itself.
    dialogtest::WhenDialogShows([&](HWND hwnd) {
        Pump(20);
        inside(dlg, hwnd);
    });
    return dlg.DoModal();
}

std::string TextOf(HWND hwnd)
{
    // Text longer than 127 characters is cut to fit, and a window without text gives an empty
    // string.
    char text[128] = "";
    GetWindowTextA(hwnd, text, sizeof(text));
    return text;
}

// The template's rectangle of a control in pixels.
CRect TemplateRect(int x, int y, int cx, int cy)
{
    RECT r{x, y, x + cx, y + cy};
    // The corners are converted rather than the size, so a width here is the difference of two
    // converted edges.
    return CRect(platform::DialogUnitsToPixelsX(r.left), platform::DialogUnitsToPixelsY(r.top),
                 platform::DialogUnitsToPixelsX(r.right), platform::DialogUnitsToPixelsY(r.bottom));
}

TEST(AboutDlg, ShowsItsCreditsCentredWithoutACloseBox)
{
    XdgTree tree;
    // Everything is copied out while the dialog runs, because its windows are gone once RunAbout
    // returns. The flags start at the value that fails its expectation (closeBox true, the others
    // false), so a callback that never ran cannot pass.
    struct Seen {
        std::string caption;
        bool closeBox = true;
        QPoint centre, screenCentre;
        std::vector<std::string> texts;
        std::string graphicsUrl, makerUrl, pictureUrl;
        Words tips;  // each link's tip: graphics, maker, picture
        CRect pictureRect, expectedPictureRect;
        bool pictureShown = false, iconShown = false;
        bool okIsDefault = false;
    } seen;
    RunAbout([&](CAboutDlg& dlg, HWND hwnd) {
        seen.caption = TextOf(hwnd);
        QWidget* widget = platform::WidgetOf(hwnd);
        seen.closeBox = widget->windowFlags() & Qt::WindowCloseButtonHint;
        seen.centre = widget->frameGeometry().center();
        seen.screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        for (HWND child : platform::ChildrenOf(hwnd)) {
            char cls[32] = "";
            GetClassNameA(child, cls, sizeof(cls));
            // Statics without text, such as the picture, are left out. The rest keep the order of
            // the children, which the comparison below therefore checks too.
            if (std::string(cls) == "STATIC" && !TextOf(child).empty()) seen.texts.push_back(TextOf(child));
            // The low style bits hold one type number, not separate flags, so they are masked and
            // compared whole. They mean something else for other classes: 3 is SS_ICON on a static
            // but BS_AUTOCHECKBOX on a button, hence the class test beside it.
            const DWORD type = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)) & SS_TYPEMASK;
            if (std::string(cls) == "STATIC" && type == SS_ICON)
                seen.iconShown = SendMessageA(child, STM_GETICON, 0, 0) != 0;
        }
        seen.graphicsUrl = dlg.m_linkGraphics.GetUrl().Str();
        seen.makerUrl = dlg.m_linkMaker.GetUrl().Str();
        seen.pictureUrl = dlg.m_linkPicture.GetUrl().Str();
        for (CHyperLink* link : {&dlg.m_linkGraphics, &dlg.m_linkMaker, &dlg.m_linkPicture}) {
            // The question mark tells an unanswered query from a tip that is really empty, which
            // is what the picture's link is expected to give.
            char tip[80] = "?";
            TOOLINFOA info{};
            info.cbSize = sizeof(info);
            info.hwnd = link->m_hWnd;
            // A tool is looked up by its window and id together, so both must match what the link
            // registered; the text is then written into tip.
            info.uId = 1;
            info.lpszText = tip;
            link->GetToolTip().SendMessage(TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info));
            seen.tips.push_back(tip);
        }
        // This gives screen coordinates. The two calls after it treat left/top and right/bottom as
        // one POINT each and move them into the dialog's client area, where the template's
        // coordinates apply.
        dlg.m_linkPicture.GetWindowRect(seen.pictureRect);
        ::ScreenToClient(hwnd, reinterpret_cast<POINT*>(&seen.pictureRect.left));
        ::ScreenToClient(hwnd, reinterpret_cast<POINT*>(&seen.pictureRect.right));
        seen.pictureShown = dlg.m_linkPicture.GetBitmap() != nullptr;
        seen.okIsDefault = dlg.m_btnOK.IsDefault() != FALSE;
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(seen.caption, "About Quorvel...");
    EXPECT_FALSE(seen.closeBox) << "no system menu, so no close box";
    EXPECT_LE(std::abs(seen.centre.x() - seen.screenCentre.x()), 2);
    EXPECT_LE(std::abs(seen.centre.y() - seen.screenCentre.y()), 2);
    // These are the raw window texts, so the doubled ampersand that draws as a single one is still
    // doubled here.
    EXPECT_EQ(seen.texts, (Words{"Quorvel Version 1.0.0.1", "(c) 2002 Merovix", QUORVEL_MAKER_URL,
                                 "http://www.sunforge-graphics.com", "Graphics:", "Programming:", "Lukas Brenner",
                                 "Idea && programming:"}));
    EXPECT_EQ(seen.graphicsUrl, "http://www.sunforge-graphics.com");
    EXPECT_EQ(seen.makerUrl, QUORVEL_MAKER_URL);
    EXPECT_EQ(seen.pictureUrl, "") << "the picture has no text of its own";
    EXPECT_EQ(seen.tips, (Words{"http://www.sunforge-graphics.com", QUORVEL_MAKER_URL, ""}));
    EXPECT_TRUE(seen.pictureShown);
    EXPECT_TRUE(seen.iconShown);
    // A picture draws no text and holds no font: the link leaves its size.
    EXPECT_EQ(seen.pictureRect.Width(), 196 + 2);
    EXPECT_EQ(seen.pictureRect.Height(), 160 + 2);
    // Only the corner comes from the template; the 168 x 100 units play no part in the comparison.
    EXPECT_EQ(seen.pictureRect.TopLeft(), TemplateRect(52, 31, 168, 100).TopLeft());
    EXPECT_TRUE(seen.okIsDefault);
}

TEST(AboutDlg, OkEnterAndEscCloseIt)
{
    struct Case {
        const char* name;
        std::function<void(CAboutDlg&, HWND)> close;
        INT_PTR result;
    };
    // Keys go to the focused widget, as real typing would, and to the dialog itself when nothing
    // has the focus.
    const Case cases[] = {
        {"OK", [](CAboutDlg& d, HWND) { QTest::mouseClick(platform::WidgetOf(d.m_btnOK.m_hWnd), Qt::LeftButton); },
         IDOK},
        {"Enter", [](CAboutDlg&, HWND h) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : platform::WidgetOf(h), Qt::Key_Return); }, IDOK},
        {"Esc", [](CAboutDlg&, HWND h) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : platform::WidgetOf(h), Qt::Key_Escape); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunAbout(c.close), c.result);
    }
}

TEST(AboutDlg, ItsLinksOpenTheirAddresses)
{
    XdgTree tree;
    const fs::path browser = tree.Browser();
    // In a desktop entry %u stands for a single URL, so the browser should receive the address as
    // its one argument.
    tree.Entry("web.desktop", browser.string() + " %u");
    tree.DefaultBrowser("web.desktop");
    for (int id : {IDC_ABOUT_MAKER, IDC_ABOUT_GRAPHICS}) {
        SCOPED_TRACE(id);
        // Clears what the previous round recorded, so the second link cannot pass on the first
        // one's launch.
        XdgTree::Forget(browser);
        std::string url;
        bool visited = false;
        RunAbout([&](CAboutDlg& dlg, HWND hwnd) {
            CHyperLink& link = id == IDC_ABOUT_MAKER ? dlg.m_linkMaker : dlg.m_linkGraphics;
            url = link.GetUrl().Str();
            QTest::mouseClick(platform::WidgetOf(::GetDlgItem(hwnd, id)), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
            // Lets the click's events finish while the link still exists, before its visited state
            // is read and the dialog ends.
            Pump();
            visited = link.IsVisited() != FALSE;
            dlg.EndDialog(IDOK);
        });
        EXPECT_EQ(XdgTree::ArgsOf(browser), Words{url});
        EXPECT_TRUE(visited);
    }
}

// A link outside the about box, in a dialog of its own.
constexpr int kOtherId = 9402;
const DialogItemTemplate kOtherItems[] = {
    {WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 5, 5, 100, 10, 3001, "STATIC", "http://other.example/"},
};
// The closing 1 is the number of entries in kOtherItems and has to change with it.
const DialogTemplate kOther = {WS_POPUP | DS_SETFONT, 0, 0, 0, 120, 30, "", "MS Sans Serif", 8, kOtherItems, 1};
const platform::DialogTemplateEntry kTemplates[] = {{kOtherId, &kOther}};

class COtherDlg : public CDialog {
public:
    COtherDlg() : CDialog(kOtherId) {}
    CHyperLink m_link;

protected:
    // Ties m_link to the plain static from the template; the id must be the one in kOtherItems.
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 3001, m_link); }
};

int Pixels(CWnd& control, COLORREF colour)
{
    ::InvalidateRect(control.m_hWnd, nullptr, TRUE);
    ::UpdateWindow(control.m_hWnd);
    Pump();
    const QImage* surface = platform::WindowSurface(control.m_hWnd);
    // A COLORREF keeps red in its lowest byte and a QImage pixel keeps blue there, so the two are
    // swapped: RGB(0, 0, 220) is 0xDC0000 as a COLORREF and 0x0000DC here. The match is exact, so
    // blended edge pixels do not count.
    const uint32_t want = (static_cast<uint32_t>(GetRValue(colour)) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    int n = 0;
    // Without a surface the loop never starts and the count is 0.
    for (int y = 0; surface && y < surface->height(); ++y)
        for (int x = 0; x < surface->width(); ++x) n += (surface->pixel(x, y) & 0xFFFFFFu) == want;
    return n;
}

TEST(AboutDlg, EveryLinkTakesItsColoursAfterwards)
{
    // The colours are shared by all links and an earlier test may have run the about box already,
    // so the test first sets a known start.
    SetLinkColors(RGB(0, 0, 255), RGB(0, 128, 128), RGB(128, 0, 128), RGB(255, 0, 0));
    // Create finds the template by its id, so the table has to be registered first.
    platform::RegisterDialogTemplates(kTemplates, std::size(kTemplates));
    COtherDlg other;
    ASSERT_TRUE(other.Create(kOtherId));
    other.ShowWindow(SW_SHOW);
    Pump();
    EXPECT_GT(Pixels(other.m_link, RGB(0, 0, 255)), 0);
    EXPECT_EQ(Pixels(other.m_link, RGB(0, 0, 220)), 0);

    // The other dialog stays open throughout, so this covers a link that existed before the
    // colours changed.
    RunAbout([](CAboutDlg& dlg, HWND) { dlg.EndDialog(IDOK); });
    EXPECT_GT(Pixels(other.m_link, RGB(0, 0, 220)), 0);
    EXPECT_EQ(Pixels(other.m_link, RGB(0, 0, 255)), 0);
    other.m_link.SetFocus();
    EXPECT_GT(Pixels(other.m_link, RGB(0, 0, 220)), 0) << "active looks alike";
    other.DestroyWindow();
}

}  // namespace
