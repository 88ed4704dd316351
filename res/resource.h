// Resource identifiers of Quorvel: dialogs, controls, bitmaps, sounds, cursor,
// icon, strings and menu commands.
#pragma once

// Application icon and the main frame's resources
#define IDR_MAINFRAME 128

// Strings
#define IDS_TITLE 1

// Version block
#define VS_VERSION_INFO 1

// The maker's web address: the board's hidden link, the about dialog and the
// version block's comment.
#define QUORVEL_MAKER_URL "http://www.merovix.com"

// Dialog templates
#define IDD_QUORVEL_DIALOG 102
#define IDD_SENDMAIL 107
#define IDD_MAILQUESTION 108
#define IDD_SCORES 166
#define IDD_NAME 167
#define IDD_ABOUTBOX 168

// Controls of the board (template 102)
#define IDC_SLIDER 1018
#define IDC_FOCUS_BUTTON 1019
#define IDC_LINK 1020

// Controls of the high-score dialog (template 166) and the name dialog (167)
#define IDC_PLACE0 1005
#define IDC_PLACE1 1006
#define IDC_PLACE2 1007
#define IDC_PLACE3 1008
#define IDC_PLACE4 1009
#define IDC_NAME 1010

// Controls of the about dialog (template 168)
#define IDC_ABOUT_PICTURE 1012
#define IDC_ABOUT_MAKER 1014
#define IDC_ABOUT_GRAPHICS 1015

// Controls of the question dialog (template 108)
#define IDC_USE_HOMEPAGE 1009
#define IDC_USE_MAILCLIENT 1010
#define IDC_DONT_ASK 1011

// Controls of the mail dialog (template 107)
#define IDC_MAIL_TO 1012
#define IDC_MAIL_SUBJECT 1015
#define IDC_MAIL_TEXT 1017

// Bitmaps
#define IDB_UNUSED 110
#define IDB_REGION 129
#define IDB_PAD0_LIT 130
#define IDB_PAD1_LIT 131
#define IDB_PAD2_LIT 132
#define IDB_PAD3_LIT 133
#define IDB_PAD0_NORMAL 134
#define IDB_PAD1_NORMAL 135
#define IDB_PAD2_NORMAL 136
#define IDB_PAD3_NORMAL 137
#define IDB_PAD0_MASK 138
#define IDB_PAD1_MASK 139
#define IDB_PAD2_MASK 140
#define IDB_PAD3_MASK 141
#define IDB_SCORE_NORMAL 146
#define IDB_REPEAT_NORMAL 147
#define IDB_EXIT_NORMAL 148
#define IDB_ABOUT_PICTURE 172
#define IDB_START_NORMAL 176
#define IDB_CENTER 177
#define IDB_REPEAT_PRESSED 179
#define IDB_START_PRESSED 180
#define IDB_EXIT_PRESSED 181
#define IDB_SCORE_PRESSED 182
#define IDB_GOLD 183
#define IDB_OK_STAR 187

// Sounds (resource type "WAVE")
#define IDR_WAVE_PAD2 154
#define IDR_WAVE_PAD3 155
#define IDR_WAVE_PAD1 156
#define IDR_WAVE_PAD0 157
#define IDR_WAVE_FANFARE 164
#define IDR_WAVE_FAIL 165

// Cursor
#define IDC_HAND_CURSOR 163

// Menu commands of the board
#define ID_MENU_EXIT 101
#define ID_MENU_TOPMOST 102
#define ID_MENU_ABOUT 103
#define ID_MENU_SCORES 105
#define ID_MENU_WEB 106
#define ID_MENU_SENDTOFRIEND 109
