// Prints the measures of a few texts in the dialog fonts, one line each, in
// a process that makes its fonts ahead on their own thread (as the program
// does at start) or one that makes them when first needed:
//   fonts_ahead_probe ahead|plain
// or, with the remembered measures of earlier runs as the program opens
// them (in XDG_CACHE_HOME/probe), the measure of the first text in the GUI
// font and whether a real font had to be made for it:
//   fonts_ahead_probe remembered
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "platform/Windows.h"
#include "platform/internal/GdiObjects.h"

int main(int argc, char** argv)
{
    const bool ahead = argc > 1 && std::strcmp(argv[1], "ahead") == 0;
    const bool remembered = argc > 1 && std::strcmp(argv[1], "remembered") == 0;
    if (ahead) platform::PrepareFonts();
    if (remembered) platform::OpenMeasureCache("probe");
    QApplication application(argc, argv);
    if (ahead) platform::PrepareDialogFont();
    if (remembered) {
        platform::CheckMeasureCache();
        HDC dc = CreateCompatibleDC(nullptr);
        SIZE size{0, 0};
        const char* text = "http://www.example.com/";
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        const bool ok = GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
        std::printf("%s: %ld x %ld\nfont made: %s\n", text, static_cast<long>(size.cx), static_cast<long>(size.cy),
                    platform::MeasuresFromCache() ? "no" : "yes");
        DeleteDC(dc);
        return ok ? 0 : 1;
    }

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
