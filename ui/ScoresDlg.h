// The high-score dialog: the five best results of one level, and the flow
// after a won game that asks for the name and shows the table.
#pragma once

#include <string>

#include "core/ScoreTable.h"
#include "platform/Afx.h"
#include "ui/IconButton.h"

class CScoresDlg : public CDialog {
public:
    CScoresDlg();
    ~CScoresDlg() override;

    // Shows the table of a level; always TRUE.
    BOOL ShowScores(LPCSTR directory, int level);
    // After a win: asks for the name when the time earns a place, stores it
    // and shows the table. FALSE only when the insertion fails.
    BOOL EnterScore(LPCSTR directory, int seconds, int level);

    CScoreTable& GetTable() { return m_table; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    CIconButton m_btnOK;
    CScoreTable m_table;
};

// Shows a scores file failure with the framework's text for it.
void ReportScoresFileError(const std::string& path, FileErrorCause cause, bool fileWasOpen);
