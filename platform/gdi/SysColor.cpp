// The system colours of the classic scheme and their brushes.
#include "platform/gdi/Gdi.h"

#include <QColor>

#include <array>

#include "platform/gdi/Drawing.h"
#include "platform/internal/SystemPalette.h"

using namespace platform::gdi;

namespace platform::gdi {

// ---------------------------------------------------------------- system colours

COLORREF SysColor(int index)
{
    // The position in the table is the COLOR_ index, so entries can't be reordered or left out;
    // the unused entry 25 keeps COLOR_HOTLIGHT at 26.
    static const std::array<COLORREF, kSysColorCount> kClassic = {
        RGB(212, 208, 200),  // COLOR_SCROLLBAR
        RGB(58, 110, 165),   // COLOR_BACKGROUND
        RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
        RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
        RGB(212, 208, 200),  // COLOR_MENU
        RGB(255, 255, 255),  // COLOR_WINDOW
        RGB(0, 0, 0),        // COLOR_WINDOWFRAME
        RGB(0, 0, 0),        // COLOR_MENUTEXT
        RGB(0, 0, 0),        // COLOR_WINDOWTEXT
        RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
        RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
        RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
        RGB(128, 128, 128),  // COLOR_APPWORKSPACE
        RGB(10, 36, 106),    // COLOR_HIGHLIGHT
        RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
        RGB(212, 208, 200),  // COLOR_BTNFACE
        RGB(128, 128, 128),  // COLOR_BTNSHADOW
        RGB(128, 128, 128),  // COLOR_GRAYTEXT
        RGB(0, 0, 0),        // COLOR_BTNTEXT
        RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
        RGB(64, 64, 64),     // COLOR_3DDKSHADOW
        RGB(212, 208, 200),  // COLOR_3DLIGHT
        RGB(0, 0, 0),        // COLOR_INFOTEXT
        RGB(255, 255, 225),  // COLOR_INFOBK
        RGB(181, 181, 181),  // 25, unused
        RGB(0, 0, 128),      // COLOR_HOTLIGHT
        RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
        RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
        RGB(10, 36, 106),    // COLOR_MENUHILIGHT
        RGB(212, 208, 200),  // COLOR_MENUBAR
    };
    // An index out of range gives 0, which is also plain black, so callers can't tell the two
    // apart.
    if (index < 0 || index >= kSysColorCount) return 0;
    return kClassic[static_cast<size_t>(index)];
}

// Makes each brush on first use and keeps it in a static table, so later calls with the same index
// return the same object. An index out of range gives null.
HBRUSH__* SysColorBrushObject(int index)
{
    static std::array<HBRUSH__*, kSysColorCount> brushes{};
    if (index < 0 || index >= kSysColorCount) return nullptr;
    HBRUSH__*& b = brushes[static_cast<size_t>(index)];
    if (!b) {
        b = Stock(new HBRUSH__());
        b->style = BS_SOLID;
        b->color = SysColor(index);
    }
    return b;
}

// A brush argument may be a system colour index + 1.
HBRUSH__* ResolveBrush(HBRUSH brush)
{
    const auto value = reinterpret_cast<uintptr_t>(brush);
    // Small values are tested first because they are numbers, not handles. COLOR_BTNFACE + 1 is 16
    // and gives the brush of index 15. The added 1 keeps index 0 apart from a null brush, which
    // goes on to BrushObjectOf.
    if (value >= 1 && value <= static_cast<uintptr_t>(kSysColorCount)) return SysColorBrushObject(static_cast<int>(value) - 1);
    return platform::BrushObjectOf(brush);
}

}  // namespace platform::gdi

// ---------------------------------------------------------------- system colours

DWORD GetSysColor(int index)
{
    return SysColor(index);
}

HBRUSH GetSysColorBrush(int index)
{
    // The caller gets the shared brush itself, not a copy.
    return SysColorBrushObject(index);
}


// ---------------------------------------------------------------- the palette

QPalette platform::SystemPalette()
{
    // A COLORREF keeps red in its lowest byte, where Qt's QRgb keeps blue, so the channels are
    // passed one by one. COLOR_HIGHLIGHT, RGB(10, 36, 106), is stored as 0x6A240A.
    auto colour = [](int index) {
        const COLORREF c = SysColor(index);
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    // The arguments are, in order, window text, button, light, dark, mid, text, bright text, base
    // and window.
    QPalette palette(colour(COLOR_BTNTEXT), colour(COLOR_BTNFACE), colour(COLOR_BTNHIGHLIGHT),
                     colour(COLOR_3DDKSHADOW), colour(COLOR_BTNSHADOW), colour(COLOR_WINDOWTEXT),
                     colour(COLOR_BTNHIGHLIGHT), colour(COLOR_WINDOW), colour(COLOR_BTNFACE));
    palette.setColor(QPalette::Midlight, colour(COLOR_3DLIGHT));
    // Replaces the darker grey given to the constructor: Dark and Mid are now both 128 grey, and
    // the 64 grey is left to Shadow.
    palette.setColor(QPalette::Dark, colour(COLOR_BTNSHADOW));
    palette.setColor(QPalette::Shadow, colour(COLOR_3DDKSHADOW));
    palette.setColor(QPalette::Highlight, colour(COLOR_HIGHLIGHT));
    palette.setColor(QPalette::HighlightedText, colour(COLOR_HIGHLIGHTTEXT));
    palette.setColor(QPalette::ToolTipBase, colour(COLOR_INFOBK));
    palette.setColor(QPalette::ToolTipText, colour(COLOR_INFOTEXT));
    // Alternate rows get the button face colour, which stands out from the white base.
    palette.setColor(QPalette::AlternateBase, colour(COLOR_BTNFACE));
    // The constructor gives the disabled group the same colours as the others, so the three text
    // roles are greyed here, after it.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, colour(COLOR_GRAYTEXT));
    return palette;
}
