/*
 * Creates dialogs from templates, runs them modally or modeless, and moves data between their
 * controls and a dialog object's members. Creation hooks the object to the new window, whose
 * WM_INITDIALOG reaches AfxDlgProc and from there OnInitDialog, which fills the controls through
 * UpdateData(FALSE). OnOK runs the same DoDataExchange in the other direction and closes the
 * dialog if that succeeds. The DDX and DDV functions share one CDataExchange with the direction,
 * the last control prepared and the failure flag; once the flag is set they do nothing, so the
 * first bad field is the one reported.
 */
#include "platform/afx/AfxDialog.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/afx/AfxApp.h"
#include "platform/controls/Controls.h"
#include "platform/user/MessageBox.h"
#include "platform/user/Resource.h"

// ---------------------------------------------------------------- CDialog

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCEA(templateId)), m_nIDTemplate(templateId), m_pParentWnd(parent)
{
}

CDialog::CDialog(LPCSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

const AFX_MSGMAP* CDialog::GetThisMessageMap()
{
    typedef CDialog ThisClass;
    static const AFX_MSGMAP_ENTRY entries[] = {
        ON_COMMAND(IDOK, OnOK) ON_COMMAND(IDCANCEL, OnCancel){0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {&CWnd::GetThisMessageMap, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CDialog::GetMessageMap() const
{
    return GetThisMessageMap();
}

const DialogTemplate* CDialog::Template() const
{
    if (!m_lpszTemplateName) return nullptr;
    HMODULE module = AfxGetResourceHandle();
    HRSRC found = FindResourceA(module, m_lpszTemplateName, RT_DIALOG);
    // The size must match exactly, because the resource's bytes are used as a DialogTemplate
    // without any parsing.
    if (!found || SizeofResource(module, found) != sizeof(DialogTemplate)) return nullptr;
    return static_cast<const DialogTemplate*>(LockResource(LoadResource(module, found)));
}

HWND CDialog::OwnerWindow() const
{
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    // A dialog that is itself the main window must not own itself, and a dead owner counts as
    // none.
    if (!owner || owner == this || !IsWindow(owner->m_hWnd)) return nullptr;
    return owner->m_hWnd;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDTemplate = templateId;
    return Create(MAKEINTRESOURCEA(templateId), parent);
}

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent)
{
    m_lpszTemplateName = templateName;
    // A null parent keeps the one given to the constructor.
    if (parent) m_pParentWnd = parent;
    return CreateIndirect(Template(), m_pParentWnd);
}

BOOL CDialog::CreateIndirect(const DialogTemplate* dialog, CWnd* parent)
{
    if (!dialog || m_hWnd) return FALSE;
    if (parent) m_pParentWnd = parent;
    // The hook must be in place before the window exists: AfxDlgProc looks the object up by its
    // handle during creation.
    HookWindowCreate(this);
    HWND hwnd = platform::CreateDialogForFramework(AfxGetResourceHandle(), dialog, OwnerWindow(), &CDialog::AfxDlgProc,
                                                   0, false);
    UnhookWindowCreate();
    return hwnd && hwnd == m_hWnd ? TRUE : FALSE;
}

// Returns -1 when the template is missing, the object already has a window or creation fails;
// otherwise the result of the modal loop.
INT_PTR CDialog::DoModal()
{
    const DialogTemplate* dialog = Template();
    if (!dialog || m_hWnd) return -1;
    // The owner is disabled before the dialog exists, so that it is already
    // disabled while the dialog initialises (and shows boxes of its own).
    const HWND owner = OwnerWindow();
    const HWND disabled = platform::DisableModalOwner(owner);
    HookWindowCreate(this);
    HWND hwnd = platform::CreateDialogForFramework(AfxGetResourceHandle(), dialog, owner, &CDialog::AfxDlgProc, 0,
                                                   true);
    UnhookWindowCreate();
    if (!hwnd) {
        // RunModalDialog, which otherwise takes over the disabled owner, is not reached here, so
        // the owner is restored by hand.
        platform::RestoreModalOwner(disabled);
        return -1;
    }
    const INT_PTR result = platform::RunModalDialog(hwnd, disabled);
    AfxKeepStayDisabled(owner);
    return result;
}

void CDialog::EndDialog(int result)
{
    ::EndDialog(m_hWnd, result);
}

// An override that does not call this one must call UpdateData(FALSE) itself, or the controls stay
// unfilled.
BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // After a failed exchange the dialog stays open for the user to correct the field.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

// TRUE copies controls to members, FALSE members to controls. A failure undoes nothing: members
// exchanged before the bad field keep their new values.
BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    if (!m_hWnd) return FALSE;
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.m_bFailed ? FALSE : TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // Keys for the dialog's controls go through the dialog manager.
    if (m_hWnd && msg && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST)
        return IsDialogMessageA(m_hWnd, msg);
    return FALSE;
}

void CDialog::NextDlgCtrl() const
{
    // With lParam 0, wParam is a direction: 0 for the next control, 1 for the previous.
    SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const
{
    SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    // With lParam TRUE, wParam is the handle of the control to focus.
    if (control) SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}

void CDialog::SetDefID(UINT id)
{
    SendMessageA(m_hWnd, DM_SETDEFID, id, 0);
}

DWORD CDialog::GetDefID() const
{
    return static_cast<DWORD>(SendMessageA(m_hWnd, DM_GETDEFID, 0, 0));
}

INT_PTR CDialog::AfxDlgProc(HWND hwnd, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd));
    if (!dialog) return TRUE;
    RECT before;
    ::GetWindowRect(hwnd, &before);
    const BOOL result = dialog->OnInitDialog();
    // OnInitDialog may have destroyed the window, so the handle is checked before further use.
    if (!IsWindow(hwnd)) return result;
    // A dialog that is still hidden, is no child, has no centring style and
    // was not moved by OnInitDialog is centred on its owner or the screen.
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
    RECT after;
    ::GetWindowRect(hwnd, &after);
    // Only the top left corner is compared, so a dialog that OnInitDialog merely resized is still
    // centred.
    if (!::IsWindowVisible(hwnd) && !(style & (WS_CHILD | DS_CENTER)) && before.left == after.left &&
        before.top == after.top)
        dialog->CenterWindow();
    return result;
}

// ---------------------------------------------------------------- data exchange

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{
}

HWND CDataExchange::PrepareCtrl(int id)
{
    // Fail and DDV_MaxChars find their control through this id.
    m_idLastControl = id;
    m_bEditLastControl = FALSE;
    return m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND control = PrepareCtrl(id);
    // Set after PrepareCtrl, which clears it.
    m_bEditLastControl = TRUE;
    return control;
}

// Returns normally instead of throwing, so callers must return by themselves and later exchanges
// must test m_bFailed.
void CDataExchange::Fail()
{
    m_bFailed = TRUE;
    HWND control = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, m_idLastControl) : nullptr;
    if (!control) return;
    ::SetFocus(control);
    // The range 0 to -1 selects the whole text, ready to be overtyped.
    if (m_bEditLastControl) SendMessageA(control, EM_SETSEL, 0, -1);
}

namespace {

std::string WindowText(HWND hwnd)
{
    const int length = GetWindowTextLengthA(hwnd);
    // One byte more for the terminating zero, cut off again below: "abc" needs 4 bytes and ends
    // with size 3.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(std::max(0, GetWindowTextA(hwnd, text.data(), length + 1))));
    return text;
}

// Sets a control's text only when it differs, so that an unchanged control
// neither flickers nor reports a change.
void SetTextIfChanged(HWND hwnd, const char* text)
{
    if (WindowText(hwnd) != text) SetWindowTextA(hwnd, text);
}

}  // namespace

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // A control that already has a window is skipped, so repeated UpdateData calls do not subclass
    // it again.
    if (dx->m_bFailed || control.m_hWnd) return;
    HWND hwnd = dx->PrepareCtrl(id);
    if (hwnd) control.SubclassWindow(hwnd);
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    if (dx->m_bFailed) return;
    HWND hwnd = dx->PrepareEditCtrl(id);
    if (!hwnd) return;
    if (dx->m_bSaveAndValidate) value = CString(WindowText(hwnd));
    else SetTextIfChanged(hwnd, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    if (dx->m_bFailed) return;
    HWND hwnd = dx->PrepareEditCtrl(id);
    if (!hwnd) return;
    if (!dx->m_bSaveAndValidate) {
        SetTextIfChanged(hwnd, std::to_string(value).c_str());
        return;
    }
    const std::string text = WindowText(hwnd);
    const char* start = text.c_str();
    while (*start == ' ' || *start == '\t') ++start;
    char* end = nullptr;
    const long parsed = std::strtol(start, &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // " 42 " gives 42. "42x" stops at the x, an empty text leaves end at start, and 3000000000
    // fits a 64-bit long but not an int: these are refused and value stays unchanged.
    if (end == start || !end || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) {
        AfxMessageBox("Please enter an integer.", MB_ICONEXCLAMATION);
        // Comes after the message box, so that the focus is set once the box has closed.
        dx->Fail();
        return;
    }
    value = static_cast<int>(parsed);
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    if (dx->m_bFailed) return;
    HWND hwnd = dx->PrepareCtrl(id);
    if (!hwnd) return;
    if (dx->m_bSaveAndValidate) {
        value = static_cast<int>(SendMessageA(hwnd, BM_GETCHECK, 0, 0));
    } else {
        // value is a reference, so the caller's variable is corrected too: 5 becomes 0 there as
        // well as in the control.
        if (value < 0 || value > 2) value = 0;
        SendMessageA(hwnd, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

// Must directly follow the DDX_Text of the same control, since the limit and a failure go to the
// last control prepared.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int count)
{
    if (dx->m_bFailed) return;
    if (!dx->m_bSaveAndValidate) {
        // Filling the controls: the edit itself refuses more.
        if (dx->m_idLastControl && dx->m_bEditLastControl)
            SendDlgItemMessageA(dx->m_pDlgWnd->m_hWnd, dx->m_idLastControl, EM_LIMITTEXT, static_cast<WPARAM>(count),
                                0);
        return;
    }
    // The limit itself is allowed: with a count of 10, length 10 passes and 11 fails.
    if (value.GetLength() <= count) return;
    const CString message = AfxFormatText("Please enter no more than %1 characters.", std::to_string(count).c_str());
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    dx->Fail();
}
