/*
 * Creates the board, makes it the main window once CreateBoard has succeeded, and deletes it when
 * the program ends. If CreateBoard fails, its code is shown and InitInstance returns FALSE, so no
 * message loop runs.
 */
#include "app/QuorvelApp.h"

#include <new>

#include "app/QuorvelDlg.h"
#include "res/resource.h"

// No help command: the game ships no help, and no key or menu item asks for it.
BEGIN_MESSAGE_MAP(CQuorvelApp, CWinApp)
END_MESSAGE_MAP()

CQuorvelApp::CQuorvelApp() : m_pBoard(nullptr) {}

CQuorvelApp::~CQuorvelApp()
{
    delete m_pBoard;
}

BOOL CQuorvelApp::InitInstance()
{
    SetRegistryKey("Merovix");
    m_pBoard = new (std::nothrow) CQuorvelDlg;
    if (!m_pBoard) return FALSE;
    const int code = m_pBoard->CreateBoard();
    if (code != RESULT_OK) {
        m_pBoard->ShowError(code);
        return FALSE;
    }
    m_pMainWnd = m_pBoard;
    CString title;
    title.LoadString(IDS_TITLE);
    m_pBoard->SetWindowText(title);
    return TRUE;
}

int CQuorvelApp::ExitInstance()
{
    if (m_pBoard) {
        if (m_pMainWnd == m_pBoard) m_pMainWnd = nullptr;
        delete m_pBoard;
        // Cleared so that the destructor's own delete finds null.
        m_pBoard = nullptr;
    }
    return CWinApp::ExitInstance();
}
