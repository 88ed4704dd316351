// Fonts and text: the desktop's fonts stand in for the Windows ones, and
// text is painted with QPainter on a copy of the affected area, which is then
// written back inside the clip.
#include "platform/gdi/Gdi.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/gdi/Drawing.h"
#include "platform/kernel/Kernel.h"

using namespace platform::gdi;

namespace {

// ---------------------------------------------------------------- fonts

bool IsOneOf(const QString& face, std::initializer_list<const char*> names)
{
    // The whole name must match, in any letter case: "ARIAL" is "Arial", but "Arial Black" is not.
    for (const char* n : names)
        if (face.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Dialog layouts are measured in the base units of the Windows dialog font,
// whose letters average half their pixel height in width. A wider stand-in
// is narrowed to that, so that every label fits the place its layout gives.
//
// In one step, from two measures: the natural width gives the stretch of the
// allowed width, and the width at that stretch (fontconfig may pick a
// narrower face of the family for it, and hinting rounds each letter)
// scales it the rest of the way.
void NarrowToDialogWidth(QFont& font, int pixels)
{
    // Measured once for each family, weight and pixel size, then kept: dialogs ask for the same
    // few fonts over and over, and measuring is the slow part.
    static std::map<std::pair<QString, int>, int> stretches;
    const auto key = std::make_pair(font.family() + QLatin1Char('/') + QString::number(font.weight()), pixels);
    auto found = stretches.find(key);
    if (found == stretches.end()) {
        static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // Half the pixel height for each of the 52 letters: 286 at 11 pixels.
        const int allowed = static_cast<int>(letters.size()) * pixels / 2;
        const int natural = QFontMetrics(font).horizontalAdvance(letters);
        // Fonts are only narrowed, never widened. A natural width of 320 against 286 allowed gives
        // 100 * 286 / 320 = 89; the division rounds down, towards the narrower side. Below 50 the
        // letters would be too squeezed, so a very wide font may stay over the allowed width.
        int stretch = natural > allowed ? std::max(50, 100 * allowed / natural) : 100;
        // At 100 the text already fits, and at 50 the limit is reached, so neither needs the
        // second measure.
        if (stretch > 50 && stretch < 100) {
            QFont estimate = font;
            estimate.setStretch(stretch);
            const int width = QFontMetrics(estimate).horizontalAdvance(letters);
            // Continuing the example: if the letters are still 300 wide at 89, the stretch becomes
            // 89 * 286 / 300 = 84.
            if (width > allowed) stretch = std::max(50, stretch * allowed / width);
        }
        found = stretches.emplace(key, stretch).first;
    }
    if (found->second != 100) font.setStretch(found->second);
}

// The font before it is narrowed; standIn says whether it is to be.
QFont UnnarrowedFontOf(const LOGFONTA& lf, bool* standIn, int* pixelsOut)
{
    QFont font;
    *standIn = false;
    // A face name may fill all 32 bytes without a terminator, so the search for its end stops at
    // the array's size.
    const QString face = QString::fromUtf8(lf.lfFaceName, static_cast<int>(strnlen(lf.lfFaceName, LF_FACESIZE)));
    // The low two bits hold the pitch, the rest the family. This test comes first, so a fixed
    // pitch wins over the face name: "Arial" with FIXED_PITCH gets the fixed font and is not
    // narrowed.
    const bool fixed = (lf.lfPitchAndFamily & 0x3) == FIXED_PITCH ||
                       IsOneOf(face, {"Courier", "Courier New", "Fixedsys", "Terminal", "Lucida Console", "Consolas"});
    if (fixed) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::Monospace);
    } else if (IsOneOf(face, {"Times New Roman", "MS Serif", "Times"})) {
        font.setStyleHint(QFont::Serif);
        font.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("Serif")});
    } else if (face.isEmpty() || IsOneOf(face, {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif",
                                                "Tahoma", "Arial", "Helvetica", "Verdana", "System", "Segoe UI"})) {
        // The desktop's sans-serif font stands in for the Windows ones.
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setStyleHint(QFont::SansSerif);
        *standIn = true;
    } else {
        // Any other face is asked for by its own name and keeps its natural width, since standIn
        // stays false.
        font.setFamily(face);
        font.setStyleHint(QFont::SansSerif);
    }
    // Used when lfHeight is 0, which leaves the size open.
    int pixels = 11;
    // A negative height is the character height itself: -11 gives 11 pixels. A positive one is the
    // cell height, which includes space around the letters, so 85% of it is taken: 16 gives 13.6,
    // rounded to 14.
    if (lf.lfHeight < 0) pixels = -lf.lfHeight;
    else if (lf.lfHeight > 0) pixels = std::max(1, static_cast<int>(std::lround(lf.lfHeight * 0.85)));
    // Size, weight and style are set only now, because the branches above may replace the whole
    // font and would lose them.
    font.setPixelSize(pixels);
    // A weight of 0 (FW_DONTCARE) means normal; others are held to 1 to 1000, the range of QFont's
    // weights.
    font.setWeight(lf.lfWeight > 0 ? static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight, 1, 1000)) : QFont::Normal);
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == NONANTIALIASED_QUALITY) font.setStyleStrategy(QFont::NoAntialias);
    *pixelsOut = pixels;
    return font;
}

QFont QtFontOf(const LOGFONTA& lf)
{
    bool standIn = false;
    int pixels = 0;
    QFont font = UnnarrowedFontOf(lf, &standIn, &pixels);
    // Last, because it measures the font at its final size and weight.
    if (standIn) NarrowToDialogWidth(font, pixels);
    return font;
}

}  // namespace

namespace platform::gdi {

QFont ContextFont(const HDC__* dc) { return QtFontOf(platform::ContextLogFont(dc)); }

QString StripPrefix(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    // An ampersand is skipped and the character after it is copied unseen, so the second of "&&"
    // survives. One at the very end has nothing to mark and is dropped: "&Save && E&xit&" gives
    // "Save & Exit".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        else if (text[i] == QLatin1Char('&')) continue;
        shown += text[i];
    }
    return shown;
}

QString TextOf(LPCSTR text, int length)
{
    if (!text) return QString();
    // The length counts UTF-8 bytes, not characters.
    return QString::fromUtf8(text, length < 0 ? static_cast<int>(std::strlen(text)) : length);
}

}  // namespace platform::gdi

namespace platform {

const LOGFONTA& ContextLogFont(const HDC__* dc)
{
    // The reference points into the font object, so use it before that font can be deselected or
    // deleted.
    return dc->font ? dc->font->logFont : StockAs<HFONT__>(SYSTEM_FONT)->logFont;
}

QFont FontOf(HFONT font)
{
    HFONT__* f = FontObjectOf(font);
    // A null or dead handle falls back to the GUI font, while a context without a font falls back
    // to the system font.
    return QtFontOf(f ? f->logFont : StockAs<HFONT__>(DEFAULT_GUI_FONT)->logFont);
}

}  // namespace platform

using platform::DCOf;
using platform::FontObjectOf;

// ---------------------------------------------------------------- fonts and text

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Text calls look fonts up by handle, so the object must be registered before its handle is
    // handed out.
    auto* f = Register(new HFONT__());
    f->logFont = *font;
    // The caller's array may be full; a longer name is cut to 31 bytes.
    f->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    return f;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size)
{
    HDC__* d = DCOf(dc);
    // Null text passes only with length 0, so the strlen below never sees a null pointer. Without
    // the Qt application there are no font metrics.
    if (!d || !size || !qGuiApp || (!text && length != 0)) return FALSE;
    if (length < 0) length = static_cast<int>(std::strlen(text));
    const QFontMetrics metrics(ContextFont(d));
    const QString s = TextOf(text, length);
    size->cx = metrics.horizontalAdvance(s);
    // The height comes from the font alone, so an empty text still has one line's height.
    size->cy = metrics.height();
    return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length)
{
    HDC__* d = DCOf(dc);
    Target t;
    if (!d || !qGuiApp || (!text && length != 0) || !ResolveTarget(d, &t)) return FALSE;
    const QFont font = ContextFont(d);
    const QFontMetrics metrics(font);
    const QString s = TextOf(text, length);
    const int width = metrics.horizontalAdvance(s);
    const QPoint at = ToDevice(d, x, y);
    int left = at.x();
    // TA_CENTER (6) contains the bit of TA_RIGHT (2), so all its bits are compared, and before
    // TA_RIGHT is tested.
    if ((d->textAlign & TA_CENTER) == TA_CENTER) left -= width / 2;
    else if (d->textAlign & TA_RIGHT) left -= width;
    int top = at.y();
    // Likewise TA_BASELINE (24) contains the bit of TA_BOTTOM (8).
    if ((d->textAlign & TA_BASELINE) == TA_BASELINE) top -= metrics.ascent();
    else if (d->textAlign & TA_BOTTOM) top -= metrics.height();
    const QRect cell(left, top, width, metrics.height());
    // Slanted or overhanging letters can reach past their advance width; the wider area keeps them
    // from being cut off. The background still fills only the cell.
    const int margin = metrics.height();
    return PaintWithQt(t, cell.adjusted(-margin, 0, margin, 0), [&](QPainter& p) {
               if (d->bkMode == OPAQUE) p.fillRect(cell, platform::ColorOf(d->bkColor));
               p.setFont(font);
               p.setPen(platform::ColorOf(d->textColor));
               // This drawText takes the baseline, hence the ascent; with TA_BASELINE it cancels
               // the one subtracted above and the baseline lands on y.
               p.drawText(QPoint(left, top + metrics.ascent()), s);
           }, true)
               ? TRUE
               : FALSE;
}

int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format)
{
    HDC__* d = DCOf(dc);
    if (!d || !rect || !qGuiApp || (!text && length != 0)) return 0;
    const QFont font = ContextFont(d);
    const QFontMetrics metrics(font);
    QString s = TextOf(text, length);

    int flags = 0;
    if (format & DT_CENTER) flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT) flags |= Qt::AlignRight;
    else flags |= Qt::AlignLeft;
    // Vertical alignment counts only for a single line; several lines start at the top, and only
    // they can wrap.
    const bool single = (format & DT_SINGLELINE) != 0;
    if (single) {
        flags |= Qt::TextSingleLine;
        if (format & DT_VCENTER) flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM) flags |= Qt::AlignBottom;
        else flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    }
    if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    // With DT_NOPREFIX neither flag is set and ampersands are drawn as they are. DT_HIDEPREFIX
    // removes them without underlining.
    if (!(format & DT_NOPREFIX)) flags |= (format & DT_HIDEPREFIX) ? Qt::TextHideMnemonic : Qt::TextShowMnemonic;
    if (format & DT_NOCLIP) flags |= Qt::TextDontClip;

    const QRect logical = RectOf(*rect);
    // The mnemonic flags go along so that prefix ampersands take no room. The shortened text is
    // also what DT_CALCRECT measures below.
    if ((format & DT_END_ELLIPSIS) && single && logical.width() > 0)
        s = metrics.elidedText(s, Qt::ElideRight, logical.width(), flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic));

    // Measuring returns before a target is resolved, so it also works on a context that cannot be
    // drawn on.
    if (format & DT_CALCRECT) {
        // Lines are as wide as their text advances, as GetTextExtentPoint32 says.
        const QString shown = (format & DT_NOPREFIX) ? s : StripPrefix(s);
        int width = 0;
        int height = 0;
        if (!single && (format & DT_WORDBREAK) && logical.width() > 0) {
            // The height of 1 << 20 is just room enough for all the wrapped lines. The text goes
            // in with its ampersands, as the flags deal with them.
            const QRect needed = metrics.boundingRect(QRect(0, 0, logical.width(), 1 << 20),
                                                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap |
                                                          (flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic |
                                                                    Qt::TextExpandTabs)),
                                                      s);
            width = needed.width();
            height = needed.height();
        } else {
            // A single line keeps its line breaks unsplit. Otherwise "One\nTwo" in a font 14 high
            // gives 28, and an empty text counts as one line.
            const QStringList lines = single ? QStringList{shown} : shown.split(QLatin1Char('\n'));
            for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
            height = static_cast<int>(lines.size()) * metrics.height();
        }
        // The top left corner stays; only right and bottom move.
        rect->right = rect->left + width;
        rect->bottom = rect->top + height;
        return height;
    }

    Target t;
    if (!ResolveTarget(d, &t)) return 0;
    const QRect area = ToDevice(d, logical);
    const QRect drawn = metrics.boundingRect(area, flags, s);
    // Unclipped text may run past the rectangle, so the copied area must cover both.
    const QRect affected = (format & DT_NOCLIP) ? drawn.united(area) : area;
    PaintWithQt(t, affected.adjusted(-2, -2, 2, 2), [&](QPainter& p) {
        // Intersecting keeps any clip the painter already has.
        if (!(format & DT_NOCLIP)) p.setClipRect(area, Qt::IntersectClip);
        if (d->bkMode == OPAQUE) p.fillRect(drawn, platform::ColorOf(d->bkColor));
        p.setFont(font);
        p.setPen(platform::ColorOf(d->textColor));
        p.drawText(area, flags, s);
    }, true);
    // For these alignments the result runs from the rectangle's top to the text's bottom: 14 high,
    // centred in 30, starts at 8 and returns 22.
    if (single && (format & (DT_VCENTER | DT_BOTTOM))) return drawn.top() + drawn.height() - area.top();
    return drawn.height();
}

