// The mailer against a mail library of the test's own, registered in the
// place of "MAPI32.DLL": what MAPISendMail is handed, the windows while it
// runs and after, its results and the messages of a missing library.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "mail/SimpleMapi.h"
#include "platform/kernel/Libraries.h"
#include "platform/mail/Mapi.h"
#include "res/resource.h"

namespace {

// Holds copies, since the pointers in the message are only good during the call. The default
// comparison lets a whole list be checked at once.
struct Recipient {
    ULONG recipientClass;
    std::string name;
    bool addressNull;
    bool operator==(const Recipient&) const = default;
};

struct File {
    std::string path;
    // Optional, so that a null display name can be told from an empty one.
    std::optional<std::string> name;
    ULONG position;
    bool operator==(const File&) const = default;
};

// What the library saw of one call.
struct Call {
    // The 99 here, in the message flags and in the originator class stands out from the 0 the
    // tests expect, so a field that was never filled in cannot pass.
    LHANDLE session = 99;
    ULONG_PTR uiParam = 0;
    FLAGS flags = 0;
    std::string subject;
    std::string note;
    FLAGS messageFlags = 99;
    std::vector<Recipient> recipients;
    std::vector<File> files;
    ULONG originatorClass = 99;
    std::string originatorName;
    bool originatorAddressNull = false;
    bool ownerEnabled = true;
    HWND capture = nullptr;
    HWND focus = nullptr;
    bool stayDisabled = false;
};

std::vector<Call> g_calls;
ULONG g_result = SUCCESS_SUCCESS;
bool g_present = true;
HWND g_owner = nullptr;

// Null becomes "", so a test that cares about the difference has to record it separately, as is
// done for addresses and file names.
std::string Text(LPCSTR s)
{
    return s ? s : "";
}

// Takes the place of the real entry: it copies what it was handed, notes the state of the windows
// and returns the result the test chose. It reads the originator without a null check, so the
// mailer must hand one over.
ULONG FakeSendMail(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message, FLAGS flags, ULONG)
{
    Call c;
    c.session = session;
    c.uiParam = uiParam;
    c.flags = flags;
    c.subject = Text(message->lpszSubject);
    c.note = Text(message->lpszNoteText);
    c.messageFlags = message->flFlags;
    for (ULONG i = 0; i < message->nRecipCount; ++i) {
        const MapiRecipDesc& r = message->lpRecips[i];
        c.recipients.push_back({r.ulRecipClass, Text(r.lpszName), r.lpszAddress == nullptr});
    }
    for (ULONG i = 0; i < message->nFileCount; ++i) {
        const MapiFileDesc& f = message->lpFiles[i];
        c.files.push_back({Text(f.lpszPathName), f.lpszFileName ? std::optional<std::string>(f.lpszFileName) : std::nullopt,
                           f.nPosition});
    }
    c.originatorClass = message->lpOriginator->ulRecipClass;
    c.originatorName = Text(message->lpOriginator->lpszName);
    c.originatorAddressNull = message->lpOriginator->lpszAddress == nullptr;
    // The window state has to be taken here, inside the call, as the mailer has put it back by the
    // time Send returns.
    c.ownerEnabled = IsWindowEnabled(g_owner) != FALSE;
    c.capture = GetCapture();
    c.focus = GetFocus();
    // Looks only among existing window objects and creates no temporary one, which would not carry
    // the board's flags.
    CWnd* owner = CWnd::FromHandlePermanent(g_owner);
    c.stayDisabled = owner && (owner->m_nFlags & WF_STAYDISABLED);
    g_calls.push_back(c);
    return g_result;
}

bool Present()
{
    return g_present;
}

void InstallLibrary(bool withEntry)
{
    // Static, so the table is still there after this function returns and can be read on later
    // lookups.
    static const platform::LibraryExport exports[] = {
        {"MAPISendMail", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&FakeSendMail))}};
    // A count of 0 registers a library that is there but has no entries, while Present decides
    // whether it is there at all. This gives the two kinds of failure tested below.
    platform::RegisterLibrary("MAPI32.DLL", exports, withEntry ? 1 : 0, &Present);
}

class SimpleMapi : public ::testing::Test {
protected:
    SimpleMapi() : m_app("QuorvelSimpleMapiTest"), m_board(IDD_NAME)
    {
        m_app.SetRegistryKey("Merovix");
        m_board.Create(IDD_NAME);
        m_board.ShowWindow(SW_SHOW);
        // The tests pass no window to the mailer; they expect it to use the application's main
        // window as the owner.
        m_app.m_pMainWnd = &m_board;
        g_owner = m_board.m_hWnd;
        g_calls.clear();
        g_result = SUCCESS_SUCCESS;
        g_present = true;
        InstallLibrary(true);
    }
    ~SimpleMapi() override
    {
        // Cleared first, so the application does not keep a pointer to a window that is going
        // away.
        m_app.m_pMainWnd = nullptr;
        m_board.DestroyWindow();
    }

    // Declared before the board, so the application is there first and is destroyed after it.
    CWinApp m_app;
    CDialog m_board;
};

TEST_F(SimpleMapi, TheMessageCarriesItsRecordsAndABlankForEachAttachment)
{
    struct Case {
        const char* body;
        std::vector<std::pair<const char*, const char*>> files;  // path, display name
        std::string note;
        std::vector<File> expected;
    };
    // One blank per attachment is added to the end of the text, and the file's position is the
    // index of its blank. "abc" with two files becomes "abc" and two blanks, at 3 and 4. With an
    // empty text the only blank is at 0, and without files the text is unchanged.
    const Case cases[] = {
        {"hello", {{"/opt/game/quorvel", "QuorVel.exe"}}, "hello ", {{"/opt/game/quorvel", "QuorVel.exe", 5}}},
        {"", {{"/opt/game/quorvel", "QuorVel.exe"}}, " ", {{"/opt/game/quorvel", "QuorVel.exe", 0}}},
        {"abc", {{"/a", nullptr}, {"/b", "B"}}, "abc  ", {{"/a", std::nullopt, 3}, {"/b", "B", 4}}},
        {"no files", {}, "no files", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        g_calls.clear();
        {
            CSimpleMapi mapi;
            ASSERT_EQ(mapi.TakeError(), SIMPLEMAPI_ERROR_NONE);
            EXPECT_TRUE(mapi.AddRecipient("anna@example.com"));
            // The name is passed on exactly as given, with its leading blank and semicolon.
            // Splitting a list is left to the caller of the mailer.
            EXPECT_TRUE(mapi.AddRecipient(" ben@example.org; and more"));
            for (const auto& [path, name] : c.files) EXPECT_TRUE(mapi.AddAttachment(path, name));
            // The message takes pointers to writable characters, hence arrays and not literals.
            // They have to live until Send has returned.
            char subject[] = "QuorVel 1.0.0.1";
            char sender[] = "quorvel@merovix.example";
            mapi.m_message.lpszSubject = subject;
            mapi.m_originator.lpszName = sender;
            mapi.m_strBody = c.body;
            EXPECT_TRUE(mapi.Send(0));
        }
        ASSERT_EQ(g_calls.size(), 1u);
        const Call& call = g_calls.front();
        EXPECT_EQ(call.session, 0u);
        EXPECT_EQ(call.uiParam, reinterpret_cast<ULONG_PTR>(m_board.m_hWnd));
        // Send was given 0, so the logon flag is added by the mailer itself.
        EXPECT_EQ(call.flags, static_cast<FLAGS>(MAPI_LOGON_UI));
        EXPECT_EQ(call.messageFlags, 0u);
        EXPECT_EQ(call.subject, "QuorVel 1.0.0.1");
        EXPECT_EQ(call.note, c.note);
        EXPECT_EQ(call.recipients, (std::vector<Recipient>{{MAPI_TO, "anna@example.com", true},
                                                            {MAPI_TO, " ben@example.org; and more", true}}));
        EXPECT_EQ(call.files, c.expected);
        EXPECT_EQ(call.originatorClass, static_cast<ULONG>(MAPI_ORIG));
        EXPECT_EQ(call.originatorName, "quorvel@merovix.example");
        EXPECT_TRUE(call.originatorAddressNull);
    }
}

TEST_F(SimpleMapi, TheGameWaitsWhileTheMailSystemRunsAndComesBackAfter)
{
    HWND focusButton = GetDlgItem(m_board.m_hWnd, IDOK);
    // Gives the board a focus to lose, so that the null focus during the call means something.
    SetFocus(focusButton);
    {
        CSimpleMapi mapi;
        mapi.AddRecipient("anna@example.com");
        EXPECT_TRUE(mapi.Send(MAPI_DIALOG));
    }
    ASSERT_EQ(g_calls.size(), 1u);
    const Call& call = g_calls.front();
    EXPECT_EQ(call.flags, static_cast<FLAGS>(MAPI_DIALOG | MAPI_LOGON_UI));
    // While the mail system runs the board is disabled, holds the mouse capture and has no focus.
    // The flag for staying disabled is set as well, and all four are undone after Send.
    EXPECT_FALSE(call.ownerEnabled);
    EXPECT_EQ(call.capture, m_board.m_hWnd);
    EXPECT_EQ(call.focus, nullptr);
    EXPECT_TRUE(call.stayDisabled);

    EXPECT_TRUE(IsWindowEnabled(m_board.m_hWnd));
    EXPECT_EQ(m_board.m_nFlags & WF_STAYDISABLED, 0u);
    EXPECT_EQ(GetCapture(), nullptr);
    // Asks only that the focus is somewhere in the board, not that it is back on the same button.
    EXPECT_EQ(GetAncestorTopLevel(GetFocus()), m_board.m_hWnd);
}

TEST_F(SimpleMapi, LogonFailureAndAbortAreSilentOtherFailuresSayTheySentNothing)
{
    struct Case {
        ULONG result;
        BOOL sent;
    };
    // TRUE does not prove that a mail went out: an abort by the user and a failed logon return it
    // too. FALSE goes together with the message box.
    const Case cases[] = {
        {SUCCESS_SUCCESS, TRUE},    {MAPI_USER_ABORT, TRUE},          {MAPI_E_LOGIN_FAILURE, TRUE},
        {MAPI_E_FAILURE, FALSE},    {MAPI_E_UNKNOWN_RECIPIENT, FALSE}, {MAPI_E_INVALID_RECIPS, FALSE},
        {MAPI_E_NOT_SUPPORTED, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        g_result = c.result;
        // An answerer for a box that should not come gives up before the
        // next case.
        auto box = dialogtest::AnswerNextMessageBox(IDOK, nullptr, 0, c.sent ? 100 : 5000);
        BOOL sent = FALSE;
        {
            CSimpleMapi mapi;
            mapi.AddRecipient("anna@example.com");
            sent = mapi.Send(0);
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(box->shown, !c.sent);
        if (!c.sent) {
            EXPECT_EQ(box->text, "Send Mail failed to send message.");
        }
        // Pumps beyond the 100 given above, so the unused answerer is gone and cannot answer the
        // box of the next row.
        if (c.sent) dialogtest::Pump(200);
    }
}

TEST_F(SimpleMapi, AMissingLibraryOrEntryIsToldAtConstruction)
{
    struct Case {
        bool present;
        bool entry;
        int error;
        const char* text;
    };
    // In the first row the library cannot be loaded at all. In the second it loads but has no
    // MAPISendMail.
    const Case cases[] = {
        {false, true, SIMPLEMAPI_ERROR_LOAD, "Unable to load mail system support."},
        {true, false, SIMPLEMAPI_ERROR_ENTRY, "Mail system DLL is invalid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_present = c.present;
        InstallLibrary(c.entry);
        // Has to be ready before the mailer is constructed, since the box comes up inside the
        // constructor.
        auto box = dialogtest::AnswerNextMessageBox(IDOK);
        {
            CSimpleMapi mapi;
            EXPECT_TRUE(box->shown);
            EXPECT_EQ(box->text, c.text);
            EXPECT_EQ(mapi.TakeError(), c.error);
            // Taking the error also clears it, so a second call reports none.
            EXPECT_EQ(mapi.TakeError(), SIMPLEMAPI_ERROR_NONE);
        }
        EXPECT_TRUE(g_calls.empty());
    }
    // Each mailer loads the library again: the next one finds it.
    g_present = true;
    // The last row registered the library without its entry, so setting the presence flag alone
    // would not be enough.
    InstallLibrary(true);
    CSimpleMapi mapi;
    EXPECT_EQ(mapi.TakeError(), SIMPLEMAPI_ERROR_NONE);
}

TEST_F(SimpleMapi, TheSystemIsAskedOnceWhetherItHasMail)
{
    // The provider's system entry answers by its program setting, the
    // library's presence by this test's own.
    m_app.WriteProfileString(platform::mail::kSettingsSection, platform::mail::kProgramEntry, "/bin/sh");
    g_present = true;
    // The first answer is kept for the life of the process, so this test needs to be the first to
    // ask. An earlier call made without a mail program would have fixed the answer.
    EXPECT_TRUE(IsMapiInstalled());
    m_app.WriteProfileString(platform::mail::kSettingsSection, platform::mail::kProgramEntry, "/nonexistent");
    g_present = false;
    // Both the program setting and the library now say no, and the answer is still yes, because
    // nothing is looked up a second time.
    EXPECT_TRUE(IsMapiInstalled());
    // Profile entries can outlast the test, so the path that leads nowhere is not left behind.
    m_app.WriteProfileString(platform::mail::kSettingsSection, platform::mail::kProgramEntry, "");
}

}  // namespace
