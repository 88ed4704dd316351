// Prints the measures of a few texts in the dialog fonts, one line each, in
// a process that makes its fonts ahead on their own thread (as the program
// does at start) or one that makes them when first needed:
//   fonts_ahead_probe ahead|plain
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "platform/Windows.h"
#include "platform/internal/GdiObjects.h"

int main(int argc, char** argv)
{
    const bool ahead = argc > 1 && std::strcmp(argv[1], "ahead") == 0;
    if (ahead) platform::PrepareFonts();
    QApplication application(argc, argv);
    if (ahead) platform::PrepareDialogFont();

    struct Font {
        int height;
        int weight;
        BYTE underline;
        const char* face;
    };
    // The dialog font as a template makes it, a link's underlined copy, a
    // bold one, another size and another stand-in name.
    const Font fonts[] = {{-11, FW_NORMAL, 0, "MS Sans Serif"},
                          {-11, FW_NORMAL, 1, "MS Sans Serif"},
                          {-11, FW_BOLD, 0, "MS Sans Serif"},
                          {-13, FW_NORMAL, 0, "MS Shell Dlg"},
                          {-11, FW_NORMAL, 0, "Tahoma"}};
    const char* texts[] = {"http://www.example.com/", "Best results in - Beginner - mode", "OK", "W"};
    HDC dc = CreateCompatibleDC(nullptr);
    int lines = 0;
    const auto print = [&](HFONT font) {
        HGDIOBJ old = SelectObject(dc, font);
        for (const char* text : texts) {
            SIZE size{0, 0};
            if (!GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size)) return false;
            std::printf("%s: %ld x %ld\n", text, static_cast<long>(size.cx), static_cast<long>(size.cy));
            ++lines;
        }
        SelectObject(dc, old);
        return true;
    };
    bool ok = print(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    for (const Font& f : fonts) {
        HFONT font = CreateFontA(f.height, 0, 0, 0, f.weight, 0, f.underline, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, f.face);
        ok = font && print(font) && ok;
        DeleteObject(font);
    }
    DeleteDC(dc);
    platform::FinishFonts();
    return ok ? 0 : 1;
}
