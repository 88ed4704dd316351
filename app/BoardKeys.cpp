// The board's keys: 1 to 4 in pad order, the number pad's corners for the
// pads at those corners (also with Num Lock off, where they are Home, Page
// Up, End and Page Down of the number pad), Space, R and H for the skin
// buttons, the arrows for the level and the Menu key or Shift+F10 for the
// menu.
#include "app/BoardKeys.h"

#include "app/QuorvelDlg.h"

BoardKey BoardKeyFor(UINT vk, bool extended, bool shift, bool ctrlOrAlt)
{
    if (ctrlOrAlt) return BoardKey::None;
    switch (vk) {
    case '1': return BoardKey::Pad0;
    case '2': return BoardKey::Pad1;
    case '3': return BoardKey::Pad2;
    case '4': return BoardKey::Pad3;
    case VK_NUMPAD7: return BoardKey::Pad0;
    case VK_NUMPAD9: return BoardKey::Pad1;
    case VK_NUMPAD1: return BoardKey::Pad2;
    case VK_NUMPAD3: return BoardKey::Pad3;
    // The same keys of the number pad with Num Lock off; the keys of the
    // block of their own are extended ones.
    case VK_HOME: return extended ? BoardKey::None : BoardKey::Pad0;
    case VK_PRIOR: return extended ? BoardKey::None : BoardKey::Pad1;
    case VK_END: return extended ? BoardKey::None : BoardKey::Pad2;
    case VK_NEXT: return extended ? BoardKey::None : BoardKey::Pad3;
    case VK_SPACE: return BoardKey::Start;
    case 'R': return BoardKey::Repeat;
    case 'H': return BoardKey::Scores;
    case VK_RIGHT:
    case VK_UP: return BoardKey::LevelUp;
    case VK_LEFT:
    case VK_DOWN: return BoardKey::LevelDown;
    case VK_APPS: return BoardKey::Menu;
    case VK_F10: return shift ? BoardKey::Menu : BoardKey::None;
    default: return BoardKey::None;
    }
}

int PadOfKey(BoardKey key)
{
    switch (key) {
    case BoardKey::Pad0: return 0;
    case BoardKey::Pad1: return 1;
    case BoardKey::Pad2: return 2;
    case BoardKey::Pad3: return 3;
    default: return -1;
    }
}

int ButtonOfKey(BoardKey key)
{
    switch (key) {
    case BoardKey::Start: return CQuorvelDlg::BUTTON_START;
    case BoardKey::Repeat: return CQuorvelDlg::BUTTON_REPEAT;
    case BoardKey::Scores: return CQuorvelDlg::BUTTON_SCORE;
    default: return -1;
    }
}
