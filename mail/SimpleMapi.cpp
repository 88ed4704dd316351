/*
 * Collects a mail in m_message and hands it to the "MAPISendMail" function of the loaded library.
 * The constructor finds that function, the Add methods append to heap arrays that own copies of
 * the callers' texts, and Send completes the body, blocks the game's windows during the call and
 * then drops the copies. A failed constructor leaves m_pfnSendMail NULL, which Send treats like a
 * failed call. The library handle is shared by the process, so the lifetimes of two mailers must
 * not overlap.
 */
#include "mail/SimpleMapi.h"

#include <cstdlib>
#include <cstring>

#include "platform/afx/AfxStrings.h"

// The loaded mail library, shared by the mailers of the process (one at a
// time), and the answer of IsMapiInstalled (-1: not yet asked).
static HMODULE g_hMapiLibrary = NULL;
static int g_nMapiInstalled = -1;

// The text must not be NULL. The caller owns the copy and releases it with free; NULL means no
// memory.
static LPSTR CopyText(LPCSTR lpszText)
{
    const size_t nSize = std::strlen(lpszText) + 1;
    LPSTR lpszCopy = static_cast<LPSTR>(std::malloc(nSize));
    if (lpszCopy) std::memcpy(lpszCopy, lpszText, nSize);
    return lpszCopy;
}

BOOL IsMapiInstalled()
{
    if (g_nMapiInstalled < 0) {
        // Both conditions must hold, and a zero profile entry spares the file search. The result
        // is kept, so a mail system installed later goes unnoticed until the next start.
        g_nMapiInstalled = GetProfileIntA("MAIL", "MAPI", 0) != 0 &&
                                   SearchPathA(NULL, "MAPI32.DLL", NULL, 0, NULL, NULL) != 0
                               ? 1
                               : 0;
    }
    return g_nMapiInstalled;
}

CSimpleMapi::CSimpleMapi() : m_nError(SIMPLEMAPI_ERROR_NONE), m_pfnSendMail(NULL)
{
    std::memset(&m_message, 0, sizeof(m_message));
    std::memset(&m_originator, 0, sizeof(m_originator));
    // The message points into its own object, so a bytewise copy of a mailer would refer to the
    // wrong originator.
    m_message.lpOriginator = &m_originator;
    m_originator.ulRecipClass = MAPI_ORIG;

    if (g_hMapiLibrary == NULL) {
        g_hMapiLibrary = LoadLibraryA("MAPI32.DLL");
        if (g_hMapiLibrary == NULL) {
            AfxMessageBox(AFX_IDP_FAILED_MAPI_LOAD, MB_OK);
            m_nError = SIMPLEMAPI_ERROR_LOAD;
            return;
        }
    }
    // Through void (*)(), the one function type that converts to every
    // other without a warning.
    m_pfnSendMail = reinterpret_cast<LPMAPISENDMAIL>(
        reinterpret_cast<void (*)()>(GetProcAddress(g_hMapiLibrary, "MAPISendMail")));
    if (m_pfnSendMail == NULL) {
        AfxMessageBox(AFX_IDP_INVALID_MAPI_DLL, MB_OK);
        m_nError = SIMPLEMAPI_ERROR_ENTRY;
    }
}

CSimpleMapi::~CSimpleMapi()
{
    if (g_hMapiLibrary != NULL) {
        FreeLibrary(g_hMapiLibrary);
        // Clearing the handle makes the next mailer load the library again instead of using a
        // freed one.
        g_hMapiLibrary = NULL;
    }
    // Runs before the arrays are freed because it walks their entries. After a Send it meets NULL
    // texts, which free ignores.
    ReleaseCopies();
    std::free(m_message.lpRecips);
    std::free(m_message.lpFiles);
}

int CSimpleMapi::TakeError()
{
    const int nError = m_nError;
    m_nError = SIMPLEMAPI_ERROR_NONE;
    return nError;
}

BOOL CSimpleMapi::AddRecipient(LPCSTR lpszName)
{
    const ULONG nCount = m_message.nRecipCount;
    LPSTR lpszCopy = CopyText(lpszName);
    // On failure realloc leaves the old array intact, so the recipients added before survive. The
    // count grows last, once the new entry is complete.
    void* pGrown = lpszCopy ? std::realloc(m_message.lpRecips, (nCount + 1) * sizeof(MapiRecipDesc)) : NULL;
    if (pGrown == NULL) {
        std::free(lpszCopy);
        m_nError = SIMPLEMAPI_ERROR_RECIPIENT;
        return FALSE;
    }
    m_message.lpRecips = static_cast<lpMapiRecipDesc>(pGrown);
    MapiRecipDesc& recipient = m_message.lpRecips[nCount];
    std::memset(&recipient, 0, sizeof(recipient));
    recipient.ulRecipClass = MAPI_TO;
    recipient.lpszName = lpszCopy;
    m_message.nRecipCount = nCount + 1;
    return TRUE;
}

BOOL CSimpleMapi::AddAttachment(LPCSTR lpszPath, LPCSTR lpszDisplayName)
{
    const ULONG nCount = m_message.nFileCount;
    LPSTR lpszPathCopy = CopyText(lpszPath);
    LPSTR lpszNameCopy = lpszDisplayName ? CopyText(lpszDisplayName) : NULL;
    // Tells a display name that was not given, which is fine, from one whose copy failed.
    const bool bCopied = lpszPathCopy && (lpszDisplayName == NULL || lpszNameCopy);
    void* pGrown = bCopied ? std::realloc(m_message.lpFiles, (nCount + 1) * sizeof(MapiFileDesc)) : NULL;
    if (pGrown == NULL) {
        std::free(lpszPathCopy);
        std::free(lpszNameCopy);
        m_nError = SIMPLEMAPI_ERROR_ATTACHMENT;
        return FALSE;
    }
    m_message.lpFiles = static_cast<lpMapiFileDesc>(pGrown);
    MapiFileDesc& file = m_message.lpFiles[nCount];
    std::memset(&file, 0, sizeof(file));
    file.lpszPathName = lpszPathCopy;
    file.lpszFileName = lpszNameCopy;
    m_message.nFileCount = nCount + 1;
    return TRUE;
}

void CSimpleMapi::ReleaseCopies()
{
    for (ULONG i = 0; i < m_message.nRecipCount; ++i) {
        std::free(m_message.lpRecips[i].lpszName);
        m_message.lpRecips[i].lpszName = NULL;
    }
    for (ULONG i = 0; i < m_message.nFileCount; ++i) {
        std::free(m_message.lpFiles[i].lpszPathName);
        std::free(m_message.lpFiles[i].lpszFileName);
        m_message.lpFiles[i].lpszPathName = NULL;
        m_message.lpFiles[i].lpszFileName = NULL;
    }
}

BOOL CSimpleMapi::Send(FLAGS flFlags)
{
    CWinApp* pApp = AfxGetApp();
    pApp->BeginWaitCursor();

    // One blank per attachment, each attachment at its blank.
    const ULONG nLength = static_cast<ULONG>(m_strBody.GetLength());
    // The length is taken before the loop appends: body "Hi" with two attachments gets positions 2
    // and 3.
    for (ULONG i = 0; i < m_message.nFileCount; ++i) {
        m_strBody += ' ';
        m_message.lpFiles[i].nPosition = nLength + i;
    }
    // Taken after the loop, since appending may move the text. m_strBody must stay unchanged until
    // the call returns.
    m_message.lpszNoteText = const_cast<LPSTR>(m_strBody.GetString());

    // The mail system's windows are modal: the game's windows wait.
    pApp->EnableModeless(FALSE);
    HWND hWndTop = NULL;
    CWnd* pOwner = CWnd::GetSafeOwner(NULL, &hWndTop);
    HWND hOwner = pOwner ? pOwner->GetSafeHwnd() : NULL;
    if (hOwner) ::SetCapture(hOwner);
    ::SetFocus(NULL);
    if (pOwner) pOwner->m_nFlags |= WF_STAYDISABLED;

    // A missing entry point becomes an ordinary failure code, so the windows are restored and the
    // error is shown on the same path.
    const ULONG nResult = m_pfnSendMail
                              ? m_pfnSendMail(0, reinterpret_cast<ULONG_PTR>(hOwner), &m_message, flFlags | MAPI_LOGON_UI, 0)
                              : static_cast<ULONG>(MAPI_E_FAILURE);

    ::ReleaseCapture();
    if (pOwner) pOwner->m_nFlags &= ~WF_STAYDISABLED;
    if (hOwner) {
        ::EnableWindow(hOwner, TRUE);
        ::SetActiveWindow(NULL);
        ::SetActiveWindow(hOwner);
        ::SetFocus(hOwner);
    }
    if (hWndTop) ::EnableWindow(hWndTop, TRUE);
    pApp->EnableModeless(TRUE);

    // The counts stay but the texts behind them are now NULL, so this message cannot be sent
    // again.
    ReleaseCopies();

    BOOL bSent = TRUE;
    // A user's abort and a failed login show no message here and still return TRUE, so TRUE does
    // not prove that a mail went out.
    if (nResult != SUCCESS_SUCCESS && nResult != MAPI_USER_ABORT && nResult != MAPI_E_LOGIN_FAILURE) {
        AfxMessageBox(AFX_IDP_FAILED_MAPI_SEND, MB_OK);
        bSent = FALSE;
    }
    pApp->EndWaitCursor();
    return bSent;
}
