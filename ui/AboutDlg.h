// The about box: name, version, icon, the credits picture and the credits
// with their web links.
#pragma once

#include "platform/Afx.h"
#include "ui/HyperLink.h"
#include "ui/IconButton.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

    CIconButton m_btnOK;
    CHyperLink m_linkGraphics;
    CHyperLink m_linkPicture;
    CHyperLink m_linkMaker;

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
