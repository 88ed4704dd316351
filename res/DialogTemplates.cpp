// The dialog templates of Quorvel, in dialog units, controls in template
// (creation and tab) order.
#include <iterator>

#include "platform/Windows.h"
#include "platform/internal/Resources.h"
#include "res/resource.h"

namespace {

// Lays out six dialogs as constant tables and registers them as dialog resources during static
// initialization. Each dialog is an array of control rows plus a DialogTemplate that points to the
// array and takes its length from std::size, so a new row needs no count changed. kTemplates pairs
// each template with its resource id, and the constructor of kRegistration passes these pairs to
// RegisterResource. The style constants below are the common bases that most rows build on.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// WS_GROUP makes every text start a new control group, which also ends the group of the controls
// listed before it.
constexpr DWORD kText = kChild | SS_LEFT | WS_GROUP;
// Button types are numbers in the low style bits, not independent flags, so a row must pick one
// base. Adding BS_GROUPBOX (7) to BS_DEFPUSHBUTTON (1), for example, gives 7 again, a plain group
// box.
constexpr DWORD kPushButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kDefPushButton = kChild | BS_DEFPUSHBUTTON | WS_TABSTOP;
// Has no WS_TABSTOP, since a frame takes no input and the Tab key should pass over it.
constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
// ES_AUTOHSCROLL lets the text scroll once it is wider than the field; without it, typing would
// stop at the right edge.
constexpr DWORD kLineEdit = kChild | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Every template uses this font at size 8 and sets DS_SETFONT, without which the font fields do
// not count. Dialog units are measured from the font (8 vertical units are one character height),
// so another font or size rescales whole dialogs, not just their text.
constexpr const char* kFont = "MS Sans Serif";

// The maker's address, also the target of the board's hidden link.
constexpr const char* kMakerUrl = QUORVEL_MAKER_URL;
// Serves as the text of a static in the about box. That row has no SS_NOTIFY, and under Win32
// rules such a static does not tell its parent about clicks.
constexpr const char* kGraphicsUrl = "http://www.sunforge-graphics.com";

// 102: the board
const DialogItemTemplate kBoardItems[] = {
    {kChild | WS_TABSTOP | TBS_AUTOTICKS | TBS_TOP, 0, 125, 165, 63, 15, IDC_SLIDER, TRACKBAR_CLASSA, "Slider2"},
    {kPushButton, 0, 0, 284, 50, 14, IDC_FOCUS_BUTTON, WC_BUTTONA, "Button1"},
    {kText, 0, 2, 1, 64, 8, IDC_LINK, WC_STATICA, kMakerUrl},
};
// Without WS_CAPTION there is no title bar; TopLevelFlags turns such a style into a frameless
// window.
const DialogTemplate kBoard = {WS_POPUP | DS_MODALFRAME | DS_SETFONT,
                               WS_EX_TOOLWINDOW | WS_EX_APPWINDOW,
                               0,
                               0,
                               330,
                               300,
                               "",
                               kFont,
                               8,
                               kBoardItems,
                               static_cast<int>(std::size(kBoardItems))};

// 166: the high scores of one level
constexpr DWORD kScoreLine = kText | SS_SUNKEN | SS_CENTERIMAGE;
// The five score lines start empty and are 13 units high; the last ends at 85 + 13 = 98, inside
// the first frame, which ends at 106. The OK button is listed first, so it leads the tab order
// although it is drawn at the bottom. Being BS_OWNERDRAW, it relies on its owner to paint it.
const DialogItemTemplate kScoresItems[] = {
    {kChild | BS_OWNERDRAW | WS_TABSTOP, 0, 69, 111, 50, 26, IDOK, WC_BUTTONA, "OK"},
    {kGroupBox, 0, 2, 0, 185, 106, IDC_STATIC, WC_BUTTONA, ""},
    {kScoreLine, 0, 16, 14, 158, 13, IDC_PLACE0, WC_STATICA, ""},
    {kScoreLine, 0, 16, 32, 158, 13, IDC_PLACE1, WC_STATICA, ""},
    {kScoreLine, 0, 16, 49, 158, 13, IDC_PLACE2, WC_STATICA, ""},
    {kScoreLine, 0, 16, 67, 158, 13, IDC_PLACE3, WC_STATICA, ""},
    {kScoreLine, 0, 16, 85, 158, 13, IDC_PLACE4, WC_STATICA, ""},
    {kGroupBox, 0, 2, 101, 185, 41, IDC_STATIC, WC_BUTTONA, ""},
};
// A caption without WS_SYSMENU gives a title but no close button, so the IDOK button is the way
// out that the template offers.
const DialogTemplate kScores = {WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
                                0,
                                0,
                                0,
                                190,
                                146,
                                "Height scores",
                                kFont,
                                8,
                                kScoresItems,
                                static_cast<int>(std::size(kScoresItems))};

// 167: the player's name
const DialogItemTemplate kNameItems[] = {
    {kLineEdit, 0, 7, 26, 145, 14, IDC_NAME, WC_EDITA, ""},
    {kDefPushButton, 0, 160, 7, 50, 14, IDOK, WC_BUTTONA, "OK"},
    {kPushButton, 0, 160, 26, 50, 14, IDCANCEL, WC_BUTTONA, "Cancel"},
    {kText, 0, 8, 9, 37, 8, IDC_STATIC, WC_STATICA, "Your name:"},
};
// The edit field is listed before the buttons so that it comes first in tab order. The margins are
// even: the buttons end at 160 + 50 = 210 of 217 units across and 26 + 14 = 40 of 47 down.
const DialogTemplate kName = {WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
                              0,
                              0,
                              0,
                              217,
                              47,
                              "Input",
                              kFont,
                              8,
                              kNameItems,
                              static_cast<int>(std::size(kNameItems))};

// 168: the about box
const DialogItemTemplate kAboutItems[] = {
    {kChild | BS_OWNERDRAW | WS_TABSTOP, 0, 98, 185, 45, 25, IDOK, WC_BUTTONA, "OK"},
    {kChild | SS_BITMAP | SS_SUNKEN, 0, 52, 31, 168, 100, IDC_ABOUT_PICTURE, WC_STATICA,
     MAKEINTRESOURCEA(IDB_ABOUT_PICTURE)},
    {kText, 0, 40, 14, 77, 8, IDC_STATIC, WC_STATICA, "Quorvel Version 1.0.0.1"},
    {kText, 0, 133, 14, 59, 8, IDC_STATIC, WC_STATICA, "(c) 2002 Merovix"},
    {kChild | SS_ICON, 0, 11, 8, 20, 20, IDC_STATIC, WC_STATICA, MAKEINTRESOURCEA(IDR_MAINFRAME)},
    {kGroupBox, 0, 2, 175, 238, 43, IDC_STATIC, WC_BUTTONA, ""},
    {kGroupBox, 0, 2, 0, 238, 177, IDC_STATIC, WC_BUTTONA, ""},
    {kText, 0, 108, 151, 64, 8, IDC_ABOUT_MAKER, WC_STATICA, kMakerUrl},
    {kText, 0, 108, 140, 93, 8, IDC_ABOUT_GRAPHICS, WC_STATICA, kGraphicsUrl},
    {kText, 0, 40, 140, 31, 8, IDC_STATIC, WC_STATICA, "Graphics:"},
    {kText, 0, 40, 151, 44, 8, IDC_STATIC, WC_STATICA, "Programming:"},
    {kText, 0, 108, 162, 52, 8, IDC_STATIC, WC_STATICA, "Lukas Brenner"},
    {kText, 0, 40, 162, 65, 8, IDC_STATIC, WC_STATICA, "Idea && programming:"},
};
// The picture and icon rows carry a resource id in their text pointer through MAKEINTRESOURCEA;
// SS_BITMAP and SS_ICON mark it as such, and it must not be read as a string. In the label texts a
// double ampersand shows as one, because a single one would mark a shortcut key.
const DialogTemplate kAbout = {WS_POPUP | WS_CAPTION | DS_CENTER | DS_MODALFRAME | DS_SETFONT,
                               0,
                               0,
                               0,
                               242,
                               218,
                               "About Quorvel...",
                               kFont,
                               8,
                               kAboutItems,
                               static_cast<int>(std::size(kAboutItems))};

// 107: the mail to a friend
const DialogItemTemplate kSendMailItems[] = {
    {kDefPushButton | WS_DISABLED, 0, 103, 143, 50, 14, IDOK, WC_BUTTONA, "&Send"},
    {kPushButton, 0, 166, 143, 50, 14, IDCANCEL, WC_BUTTONA, "&Cancel"},
    {kLineEdit, 0, 65, 39, 221, 14, IDC_MAIL_TO, WC_EDITA, ""},
    {kText, 0, 50, 42, 12, 8, IDC_STATIC, WC_STATICA, "To:"},
    {kLineEdit, 0, 65, 55, 221, 14, IDC_MAIL_SUBJECT, WC_EDITA, ""},
    {kText, 0, 64, 18, 194, 17, IDC_STATIC, WC_STATICA,
     "Separate multiple recipients with a semicolon e.g.: anna@example.com;ben@example.org"},
    {kGroupBox, 0, 2, 0, 315, 135, IDC_STATIC, WC_BUTTONA, ""},
    {kGroupBox, 0, 2, 132, 315, 30, IDC_STATIC, WC_BUTTONA, ""},
    {kText, 0, 36, 58, 27, 8, IDC_STATIC, WC_STATICA, "Subject:"},
    {kText, 0, 45, 72, 17, 8, IDC_STATIC, WC_STATICA, "Text:"},
    {kChild | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_BORDER | WS_TABSTOP, 0, 65, 70,
     221, 58, IDC_MAIL_TEXT, RICHEDIT_CLASSA, ""},
};
// Send starts with WS_DISABLED, so the dialog's code has to enable it before a mail can go out.
// ES_WANTRETURN keeps Enter in the text field as a new line instead of pressing the default
// button.
const DialogTemplate kSendMail = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                  0,
                                  0,
                                  0,
                                  320,
                                  164,
                                  "Send mail...",
                                  kFont,
                                  8,
                                  kSendMailItems,
                                  static_cast<int>(std::size(kSendMailItems))};

// 108: how to send the game
const DialogItemTemplate kMailQuestionItems[] = {
    {kDefPushButton, 0, 36, 72, 50, 14, IDOK, WC_BUTTONA, "OK"},
    {kPushButton, 0, 99, 72, 50, 14, IDCANCEL, WC_BUTTONA, "Abbrechen"},
    {kChild | BS_AUTORADIOBUTTON, 0, 19, 16, 143, 10, IDC_USE_HOMEPAGE, WC_BUTTONA,
     "&Use QuorVel's home page (recomended)"},
    {kChild | BS_AUTORADIOBUTTON, 0, 19, 30, 72, 10, IDC_USE_MAILCLIENT, WC_BUTTONA, "&Use my mail client"},
    {kGroupBox, 0, 1, 2, 182, 61, IDC_STATIC, WC_BUTTONA, "Send QuorVel to a friend : "},
    {kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 60, 49, 65, 10, IDC_DONT_ASK, WC_BUTTONA, "Don't ask again"},
    {kGroupBox, 0, 1, 60, 182, 34, IDC_STATIC, WC_BUTTONA, ""},
};
// No row here sets WS_GROUP, so the two auto radio buttons share a group and checking one clears
// the other. A WS_GROUP on the second would break that link. No style checks either one at the
// start.
const DialogTemplate kMailQuestion = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                      0,
                                      0,
                                      0,
                                      186,
                                      95,
                                      "Question...",
                                      kFont,
                                      8,
                                      kMailQuestionItems,
                                      static_cast<int>(std::size(kMailQuestionItems))};

// Registered as RT_DIALOG resources: FindResourceA finds them, and
// LockResource hands out the DialogTemplate itself.
const platform::DialogTemplateEntry kTemplates[] = {
    {IDD_QUORVEL_DIALOG, &kBoard}, {IDD_SENDMAIL, &kSendMail}, {IDD_MAILQUESTION, &kMailQuestion},
    {IDD_SCORES, &kScores},        {IDD_NAME, &kName},         {IDD_ABOUTBOX, &kAbout},
};

// The work happens in the constructor of the one constant object, before main runs. The object
// must stay below kTemplates, and RegisterResource must be usable during static initialization,
// whose order across source files is not fixed. Nothing here has external linkage, so a linker
// taking this from a static library could leave it out unless told to keep it.
struct Registration {
    Registration()
    {
        // The size covers only the DialogTemplate itself, not the rows, which are reached through
        // its pointer. Both have static storage, so the registered address stays valid while the
        // program runs.
        for (const platform::DialogTemplateEntry& entry : kTemplates)
            platform::RegisterResource(RT_DIALOG, entry.id, entry.dialog, sizeof(DialogTemplate));
    }
} const kRegistration;

}  // namespace
