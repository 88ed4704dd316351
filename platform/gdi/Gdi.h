// Drawing: device contexts, bitmaps and DIB sections, regions, clipping,
// pens, brushes, fonts, text, system colours and the owner-drawing helpers.
// Every handle is checked against the live objects: a bad or deleted handle
// makes a call fail instead of crashing.
#pragma once

#include "platform/kernel/WinTypes.h"

// Object types (GetObjectType, GetCurrentObject)
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

// Region results and combination modes
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1)))
#define CLR_INVALID 0xFFFFFFFF

// Raster operations
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// Stretch modes
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

// Background modes
#define TRANSPARENT 1
#define OPAQUE 2

// Text alignment
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

// Stock objects
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

// Pens
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

// Brushes
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_PATTERN 3

// Fonts
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define LF_FACESIZE 32

// Device capabilities
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define LOGPIXELSX 88
#define LOGPIXELSY 90

// DrawText
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000
#define DT_HIDEPREFIX 0x00100000

// DrawFrameControl
#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
#define DFCS_BUTTONCHECK 0x0000
#define DFCS_BUTTONRADIO 0x0004
#define DFCS_BUTTONPUSH 0x0010
#define DFCS_INACTIVE 0x0100
#define DFCS_PUSHED 0x0200
#define DFCS_CHECKED 0x0400
#define DFCS_ADJUSTRECT 0x2000
#define DFCS_FLAT 0x4000

// DrawState
#define DST_COMPLEX 0x0000
#define DST_TEXT 0x0001
#define DST_PREFIXTEXT 0x0002
#define DST_ICON 0x0003
#define DST_BITMAP 0x0004
#define DSS_NORMAL 0x0000
#define DSS_UNION 0x0010
#define DSS_DISABLED 0x0020
#define DSS_MONO 0x0080
#define DSS_RIGHT 0x8000
typedef BOOL (*DRAWSTATEPROC)(HDC dc, LPARAM data, WPARAM wData, int cx, int cy);

// System colours
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28

// CopyImage
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x0000
#define LR_MONOCHROME 0x0001
#define LR_COPYRETURNORG 0x0004
#define LR_COPYDELETEORG 0x0008
#define LR_CREATEDIBSECTION 0x2000

// CreateMappedBitmap
#define CMB_MASKED 0x02
struct COLORMAP {
    COLORREF from;
    COLORREF to;
};
typedef COLORMAP* LPCOLORMAP;

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};

struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTA* LPLOGFONTA;
typedef LOGFONTA LOGFONT;

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

// ---------------------------------------------------------------- objects

// Fails (FALSE) for a bad handle and for an object that is selected into a
// device context: a selected bitmap, pen, brush or font stays alive until it
// is deselected or its context is deleted, and must then be deleted again.
// Deleting a stock object succeeds and does nothing.
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
DWORD GetObjectType(HGDIOBJ object);
// BITMAP or DIBSECTION (by size) for bitmaps, LOGPEN, LOGBRUSH, LOGFONTA.
// A null buffer asks for the size. A DIB section's bmBits points at its
// pixel memory: rows bottom-up for a positive height, 32 bpp as B, G, R, 0.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);

// ---------------------------------------------------------------- device contexts

// A memory context; it starts with the 1 x 1 monochrome stock bitmap, the
// black pen, the white brush and the system font.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Returns what it replaces; null on failure. A bitmap can be selected into
// one memory context at a time, and into no window context. Selecting a
// region sets the clip (as SelectClipRgn) and returns the region's kind.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

// The client area of a window that draws on its surface; GetWindowDC gives
// the same origin (the layer's windows draw no frame of their own). A change
// drawn through it shows on screen when ReleaseDC returns. GetDC(null) is a
// screen context for measuring text; drawing on it fails.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

int GetDeviceCaps(HDC dc, int index);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);

// ---------------------------------------------------------------- bitmaps

// 32 bpp (B, G, R, 0 in memory) or 24 bpp (B, G, R) BI_RGB; a negative
// height stores the rows top-down. The memory starts zeroed.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Monochrome when dc holds the stock bitmap, as on Windows; else colour.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Copies a bitmap, scaled to cx x cy (0 keeps the size); LR_COPYDELETEORG
// deletes the original, LR_CREATEDIBSECTION makes a 32 bpp DIB section.
// IMAGE_BITMAP only.
HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags);

// Any raster operation of three operands (source, pattern = the selected
// brush, destination), within the destination's clip region. Pixels are
// converted to the destination's format; a monochrome source becomes the
// destination's text colour (0) and background colour (1), a colour source
// into a monochrome destination white where it equals the source's
// background colour, else black.
BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int x1, int y1, int cx1, int cy1, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int cx, int cy, DWORD rop);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);

// ---------------------------------------------------------------- regions

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// xform: null, or a scale and offset without rotation. Fails unless dwSize is
// 32, iType RDH_RECTANGLES and 32 + nCount * 16 <= count; rcBound is ignored.
HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data);
// The result's kind (NULLREGION, SIMPLEREGION, COMPLEXREGION) or ERROR.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN rgn, int x, int y);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* rect);
int GetRgnBox(HRGN rgn, LPRECT rect);
// TRUE when both hold the same points, FALSE when not, ERROR for a bad handle.
BOOL EqualRgn(HRGN a, HRGN b);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
// Rectangles in y-x banded order. Null data or a too small count: the size
// needed (0 for a too small count with data). Else count.
DWORD GetRegionData(HRGN rgn, DWORD count, RGNDATA* data);

// Clip regions are in device coordinates. A null region with RGN_COPY
// removes the clip. Returns the new clip's kind or ERROR.
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
int SelectClipRgn(HDC dc, HRGN rgn);
// 1 with a copy of the clip in rgn, 0 when there is none, -1 on error.
int GetClipRgn(HDC dc, HRGN rgn);
int GetClipBox(HDC dc, LPRECT rect);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);

// ---------------------------------------------------------------- pens, brushes, filling

HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
// The brush keeps its own copy of the picture: the bitmap may be deleted.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
// brush may also be a system colour index + 1, as on Windows.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
// Outline with the current pen, inside with the current brush; with a one
// pixel pen the outline is the outermost pixels of (left, top)-(right, bottom).
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL LineTo(HDC dc, int x, int y);
// The dotted rectangle, inverted: drawing it twice restores the pixels.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

// ---------------------------------------------------------------- system colours

// The classic scheme: COLOR_BTNFACE is RGB(212, 208, 200).
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

// ---------------------------------------------------------------- fonts and text

// The desktop's sans-serif font stands in for "MS Sans Serif", "MS Shell
// Dlg", "Tahoma" and "Arial"; a negative height is the character height in
// pixels, a positive one the cell height. Texts are UTF-8; a length of -1
// means up to the terminator. Text calls need the Qt application.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
HFONT CreateFontIndirectA(const LOGFONTA* font);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size);
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
// DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM (single line), DT_SINGLELINE,
// DT_WORDBREAK, DT_EXPANDTABS, DT_NOCLIP, DT_CALCRECT, DT_NOPREFIX,
// DT_HIDEPREFIX, DT_END_ELLIPSIS; '&' underlines the next character, "&&"
// is one '&'. Returns the text's height, 0 on failure.
int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format);

// ---------------------------------------------------------------- owner drawing

// DFC_BUTTON with DFCS_BUTTONPUSH: the classic push-button face, raised, or
// sunken with DFCS_PUSHED (or DFCS_CHECKED); DFCS_FLAT, DFCS_ADJUSTRECT.
BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state);
// DST_BITMAP (data: HBITMAP), DST_ICON (data: HICON), DST_TEXT and
// DST_PREFIXTEXT (data: the text, wData: its length or 0); cx, cy 0 measure
// the item. DSS_NORMAL, DSS_DISABLED (embossed: COLOR_3DHILIGHT at +1, +1
// under COLOR_3DSHADOW; of a bitmap every pixel that is not white counts),
// DSS_MONO (in the brush's colour). The output function is not supported.
BOOL DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC outputFunc, LPARAM data, WPARAM wData, int x, int y, int cx,
                int cy, UINT flags);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);
#define DI_NORMAL 0x0003

// The names without the A suffix, as the game's code writes them.
inline int GetObject(HGDIOBJ object, int size, LPVOID buffer) { return GetObjectA(object, size, buffer); }
inline HFONT CreateFontIndirect(const LOGFONTA* font) { return CreateFontIndirectA(font); }
inline BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int length, LPSIZE size)
{
    return GetTextExtentPoint32A(dc, text, length, size);
}
inline BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length) { return TextOutA(dc, x, y, text, length); }
inline int DrawText(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format)
{
    return DrawTextA(dc, text, length, rect, format);
}
inline BOOL DrawState(HDC dc, HBRUSH brush, DRAWSTATEPROC outputFunc, LPARAM data, WPARAM wData, int x, int y, int cx,
                      int cy, UINT flags)
{
    return DrawStateA(dc, brush, outputFunc, data, wData, x, y, cx, cy, flags);
}
