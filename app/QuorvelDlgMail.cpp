// The send-to-friend command: the maker's friend page, or the game's own
// executable mailed through the user's mail system; the download page where
// there is no mail system.
#include "app/QuorvelDlg.h"

#include "mail/MailQuestionDlg.h"
#include "mail/SendMailDlg.h"
#include "mail/SimpleMapi.h"
#include "ui/UrlOpener.h"

namespace {

const char* const kSection = "CQuorvelDlg";
// The maker's fixed mail address, which the mail names as its sender; a
// setting, so that it can follow the maker.
const char* const kMakerMailEntry = "MakerMail";
const char* const kDefaultMakerMail = "quorvel@merovix.com";
const char* const kSubject = "QuorVel 1.0.0.1";
const char* const kAttachmentName = "QuorVel.exe";

void OpenPage(CHyperLink& link, const CString& strUrl)
{
    link.SetUrl(strUrl);
    link.FollowLink();
}

}  // namespace

void CQuorvelDlg::OnSendToFriend()
{
    CMailQuestionDlg dlgQuestion;
    CWinApp* pApp = AfxGetApp();
    const bool bDontAsk = pApp->GetProfileInt(MAILQUESTION_ASK_SECTION, MAILQUESTION_ASK_ENTRY, 0) != 0;
    const bool bStoredUseMail = pApp->GetProfileInt(MAILQUESTION_WAY_SECTION, MAILQUESTION_WAY_ENTRY, 0) != 0;
    const bool bGerman = GetLanguageCode() == 1;
    const CString strDownloadPage = GetMakerPage(bGerman ? "/de/merovixdownload.html" : "/en/merovixdownload.html");

    CSimpleMapi mapi;
    if (mapi.TakeError() != SIMPLEMAPI_ERROR_NONE || !IsMapiInstalled()) {
        OpenPage(m_link, strDownloadPage);
        return;
    }

    bool bUseMail = bStoredUseMail;
    if (!bDontAsk) {
        // Any end but OK goes on with the stored way.
        if (dlgQuestion.DoModal() == IDOK) bUseMail = dlgQuestion.m_bUseMailClient;
        m_slider.InvalidateRect(nullptr, TRUE);
    }
    if (!bUseMail) {
        OpenPage(m_link,
                 GetMakerPage(bGerman ? "/de/merovixfriendquorvelmate.html" : "/en/merovixfriendquorvelmate.html"));
        return;
    }

    AfxInitRichEdit();
    CSendMailDlg dlgMail;
    dlgMail.m_strSubject = kSubject;
    const INT_PTR nResult = dlgMail.DoModal();
    m_slider.InvalidateRect(nullptr, TRUE);
    if (nResult != IDOK) return;

    for (int i = 0;; ++i) {
        const CString strRecipient = GetField(dlgMail.m_strTo, ';', i);
        if (strRecipient.IsEmpty()) break;
        mapi.AddRecipient(strRecipient);
    }
    const CString strSender = pApp->GetProfileString(kSection, kMakerMailEntry, kDefaultMakerMail);
    mapi.m_originator.lpszName = const_cast<LPSTR>(strSender.GetString());
    mapi.m_message.lpszSubject = const_cast<LPSTR>(dlgMail.m_strSubject.GetString());
    char szPath[512] = "";
    GetModuleFileNameA(AfxGetInstanceHandle(), szPath, sizeof(szPath));
    mapi.AddAttachment(szPath, kAttachmentName);
    mapi.m_strBody = dlgMail.m_strText + "\n\n" + strDownloadPage;
    mapi.Send(0);
}
