/*
 * Runs the score dialog around a CScoreTable. ShowScores and EnterScore first reset the table to a
 * directory and level; DoModal then leads to OnInitDialog, which loads the entries and fills the
 * place fields. EnterScore checks the time, asks for a name and inserts the result before that.
 * The constructor gives the table a reporter that turns file errors into message boxes.
 */
#include "ui/ScoresDlg.h"

#include "platform/Afx.h"
#include "res/resource.h"
#include "ui/NameDlg.h"

namespace {

// Translates to CFileException codes so that the framework can supply the message text; a value
// without a case counts as generic.
int FrameworkCause(FileErrorCause cause)
{
    switch (cause) {
    case FileErrorCause::NotFound: return CFileException::fileNotFound;
    case FileErrorCause::BadPath: return CFileException::badPath;
    case FileErrorCause::TooManyOpenFiles: return CFileException::tooManyOpenFiles;
    case FileErrorCause::AccessDenied: return CFileException::accessDenied;
    case FileErrorCause::SharingViolation: return CFileException::sharingViolation;
    case FileErrorCause::LockViolation: return CFileException::lockViolation;
    case FileErrorCause::DiskFull: return CFileException::diskFull;
    case FileErrorCause::EndOfFile: return CFileException::endOfFile;
    case FileErrorCause::HardIO: return CFileException::hardIO;
    case FileErrorCause::Generic: return CFileException::genericException;
    }
    return CFileException::genericException;
}

}  // namespace

void ReportScoresFileError(const std::string& path, FileErrorCause cause, bool fileWasOpen)
{
    const CString text = AfxFileErrorText(FrameworkCause(cause), path.c_str());
    // An open failure gets the framework's default exclamation icon; a failure
    // on the open file the stop icon.
    AfxMessageBox(text, fileWasOpen ? (MB_OK | MB_ICONSTOP) : MB_OK);
}

BEGIN_MESSAGE_MAP(CScoresDlg, CDialog)
END_MESSAGE_MAP()

CScoresDlg::CScoresDlg() : CDialog(IDD_SCORES, nullptr)
{
    m_table.SetFileErrorReporter(&ReportScoresFileError);
}

CScoresDlg::~CScoresDlg() = default;

void CScoresDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_btnOK);
}

BOOL CScoresDlg::ShowScores(LPCSTR directory, int level)
{
    m_table.Reset(directory ? directory : "", level);
    DoModal();
    return TRUE;
}

BOOL CScoresDlg::EnterScore(LPCSTR directory, int seconds, int level)
{
    m_table.Reset(directory ? directory : "", level);
    // A time without a place and a cancelled name dialog both return TRUE, and neither shows the
    // table.
    if (!m_table.Qualifies(seconds)) return TRUE;
    CNameDlg name;
    if (name.DoModal() != IDOK) return TRUE;
    if (!m_table.Insert(name.m_strName.Str(), seconds)) return FALSE;
    DoModal();
    return TRUE;
}

BOOL CScoresDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_table.GetTitleText().c_str());
    // A failed load ends the set-up here, before the place fields and the button are touched.
    if (!m_table.Load()) return FALSE;
    for (int k = 0; k < CScoreTable::ENTRY_COUNT; ++k) {
        const std::string line = m_table.GetEntryText(k);
        // The place controls need consecutive ids, as entry 2 goes to IDC_PLACE0 + 2. An empty
        // entry leaves the control's text from the template.
        if (!line.empty()) SetDlgItemText(IDC_PLACE0 + k, line.c_str());
    }
    m_btnOK.SetBitmap(IDB_OK_STAR, 32, 32, RGB(0, 0, 0));
    m_btnOK.SetDefault(TRUE);
    m_btnOK.SetImagePos(5, 5);
    m_btnOK.SetTextPos(43, 14);
    return TRUE;
}
