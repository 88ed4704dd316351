// The dialog manager: dialog templates as C++ data, modeless and modal
// dialogs, keyboard navigation, and the dialog item helpers.
#pragma once

#include <cstddef>

#include "platform/user/User.h"

typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles
#define DS_SETFONT 0x0040L
#define DS_MODALFRAME 0x0080L
#define DS_CENTER 0x0800L

// Controls without an id
#define IDC_STATIC (-1)

// Dialog messages
#define WM_NEXTDLGCTL 0x0028
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// WM_GETDLGCODE answers
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Extra bytes of a dialog window (DWLP_MSGRESULT, at 0, is in User.h)
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 24

// One control of a dialog template. Position and size are dialog units
// relative to the dialog's client area. For a static with SS_BITMAP or
// SS_ICON, text may be MAKEINTRESOURCEA(id) of the picture to show.
struct DialogItemTemplate {
    DWORD style;  // WS_CHILD and WS_VISIBLE are part of it where the control has them
    DWORD exStyle;
    short x, y, cx, cy;
    int id;  // IDC_STATIC for controls without an id
    const char* className;
    const char* text;
};

// A dialog: its window's styles, position and client size in dialog units,
// caption, font and the controls in template (creation and tab) order.
struct DialogTemplate {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    const char* caption;
    const char* fontName;  // with DS_SETFONT
    int pointSize;
    const DialogItemTemplate* items;
    int itemCount;
};
typedef const DialogTemplate* LPCDLGTEMPLATEA;

HWND CreateDialogIndirectParamA(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM initParam);
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam);
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM initParam);
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
BOOL MapDialogRect(HWND dialog, LPRECT rect);

namespace platform {

// The dialog templates of the program, by resource id.
struct DialogTemplateEntry {
    int id;
    const DialogTemplate* dialog;
};

// Makes templates findable by id (a later entry with the same id wins).
void RegisterDialogTemplates(const DialogTemplateEntry* entries, size_t count);
// The registered template of that id, or null.
const DialogTemplate* FindDialogTemplate(int id);

// For the framework's dialogs, which run IsDialogMessage from their own
// PreTranslateMessage: creation (modal ones are created hidden, and EndDialog
// then ends their loop) and the modal run, which shows the dialog, runs the
// loop until EndDialog, then enables and activates the owner that the caller
// disabled with DisableModalOwner before creating the dialog (so that it is
// disabled while the dialog initialises) and destroys the dialog. Returns
// EndDialog's result.
HWND CreateDialogForFramework(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                              LPARAM initParam, bool modal);
INT_PTR RunModalDialog(HWND dialog, HWND disabledOwner);
bool IsModalDialog(HWND dialog);

// For the controls: a key that reached a control (or the dialog itself) of
// a DialogBox dialog goes through IsDialogMessage there, as the dialog
// manager's own loop does; true when it was handled. Controls also report
// where the focus is, so that the dialog gives it back later.
bool HandleDialogKey(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void NoteDialogFocus(HWND control);

// The letter that '&' marks in a control's text ("&&" is a plain '&'), or 0.
char MnemonicOf(const char* text);

}  // namespace platform
