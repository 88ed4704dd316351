// The built-in window classes come from a table that the file of each
// control class and the dialog manager fill from static initialisers, and
// nothing else in the program refers to those files: every class must be
// there before the first window or dialog is made. Each case runs in a
// process of its own, so nothing has looked a class up before it.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/Windows.h"
#include "res/resource.h"

namespace {

const char* const kBuiltinClasses[] = {WC_BUTTONA,      WC_STATICA,      WC_EDITA, RICHEDIT_CLASSA,
                                       TRACKBAR_CLASSA, TOOLTIPS_CLASSA, "#32770"};

INT_PTR QuietProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

std::string ClassOf(HWND hwnd)
{
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof(name));
    return name;
}

TEST(BuiltinClasses, EveryOneIsKnownBeforeAnyWindowExists)
{
    for (const char* name : kBuiltinClasses) {
        WNDCLASSA wc{};
        EXPECT_TRUE(GetClassInfoA(nullptr, name, &wc)) << name;
        EXPECT_NE(wc.lpfnWndProc, nullptr) << name;
    }
}

TEST(BuiltinClasses, TheFirstDialogMakesAControlOfEachAndPicturesTakeTheirResource)
{
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
    static const DialogItemTemplate kItems[] = {
        {kChild | BS_PUSHBUTTON, 0, 4, 4, 50, 14, 101, WC_BUTTONA, "Button"},
        {kChild | SS_LEFT, 0, 4, 22, 50, 10, 102, WC_STATICA, "Text"},
        {kChild | ES_LEFT | WS_BORDER, 0, 4, 36, 50, 12, 103, WC_EDITA, ""},
        {kChild | ES_MULTILINE, 0, 4, 52, 50, 24, 104, RICHEDIT_CLASSA, ""},
        {kChild | TBS_HORZ, 0, 60, 4, 60, 14, 105, TRACKBAR_CLASSA, ""},
        {kChild | SS_BITMAP, 0, 60, 22, 20, 20, 106, WC_STATICA, MAKEINTRESOURCEA(IDB_ABOUT_PICTURE)},
        {kChild | SS_ICON, 0, 90, 22, 20, 20, 107, WC_STATICA, MAKEINTRESOURCEA(IDR_MAINFRAME)},
    };
    static const DialogTemplate kDialog = {WS_POPUP | DS_SETFONT, 0,   0, 0, 130, 90, "Classes", "MS Sans Serif", 8,
                                           kItems,                std::size(kItems)};

    HWND dialog = CreateDialogIndirectParamA(AfxGetResourceHandle(), &kDialog, nullptr, &QuietProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ClassOf(dialog), "#32770");
    for (const DialogItemTemplate& item : kItems) {
        HWND control = GetDlgItem(dialog, item.id);
        ASSERT_NE(control, nullptr) << item.className;
        EXPECT_EQ(ClassOf(control), item.className);
    }
    EXPECT_NE(SendMessageA(GetDlgItem(dialog, 106), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    EXPECT_NE(SendMessageA(GetDlgItem(dialog, 107), STM_GETICON, 0, 0), 0);
    // A template's id in place of a text means nothing to other classes.
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, 101), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);

    HWND tips = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, dialog, nullptr, nullptr, nullptr);
    EXPECT_NE(tips, nullptr);
    EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 0);
    DestroyWindow(dialog);
}

}  // namespace
