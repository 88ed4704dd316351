// The board's keys: which key stands for which pad, skin button or command.
// The keys add to the mouse and change none it has (Esc asks whether to
// quit, Enter does nothing).
#pragma once

#include "platform/Windows.h"

enum class BoardKey {
    None,
    Pad0,  // top-left
    Pad1,  // top-right
    Pad2,  // bottom-left
    Pad3,  // bottom-right
    Start,
    Repeat,
    Scores,
    LevelUp,
    LevelDown,
    Menu,
};

// The key of a key message: its virtual key, whether it is an extended key
// (KF_EXTENDED), and whether Shift and Ctrl or Alt are held. Keys with Ctrl
// or Alt are none of the board's.
BoardKey BoardKeyFor(UINT vk, bool extended, bool shift, bool ctrlOrAlt);

// The pad of a pad key, 0..3, or -1.
int PadOfKey(BoardKey key);
// The skin button (CQuorvelDlg::BUTTON_...) of a key that stands for one, or -1.
int ButtonOfKey(BoardKey key);
