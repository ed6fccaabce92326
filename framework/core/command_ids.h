// The framework's standard command numbers.
//
// Menus, accelerators and message maps name commands by these numbers; the
// framework's own handlers (documents, application, views) answer to them, so
// a program that uses the standard numbers gets the standard behaviour.
#pragma once

#include "framework/core/types.h"

// File commands.
inline constexpr UINT ID_FILE_NEW = 0xE100;           // 57600
inline constexpr UINT ID_FILE_OPEN = 0xE101;          // 57601
inline constexpr UINT ID_FILE_CLOSE = 0xE102;         // 57602
inline constexpr UINT ID_FILE_SAVE = 0xE103;          // 57603
inline constexpr UINT ID_FILE_SAVE_AS = 0xE104;       // 57604
inline constexpr UINT ID_FILE_PRINT_DIRECT = 0xE108;  // 57608: print without asking
inline constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;     // 57616: first of 16 recent files
inline constexpr UINT ID_FILE_MRU_LAST = 0xE11F;      // 57631: last of them

// Edit commands.
inline constexpr UINT ID_EDIT_CLEAR = 0xE120;      // 57632
inline constexpr UINT ID_EDIT_CLEAR_ALL = 0xE121;  // 57633
inline constexpr UINT ID_EDIT_COPY = 0xE122;       // 57634
inline constexpr UINT ID_EDIT_CUT = 0xE123;        // 57635
inline constexpr UINT ID_EDIT_FIND = 0xE124;       // 57636
inline constexpr UINT ID_EDIT_PASTE = 0xE125;      // 57637
inline constexpr UINT ID_EDIT_REPEAT = 0xE128;     // 57640
inline constexpr UINT ID_EDIT_REPLACE = 0xE129;    // 57641
inline constexpr UINT ID_EDIT_SELECT_ALL = 0xE12A; // 57642
inline constexpr UINT ID_EDIT_UNDO = 0xE12B;       // 57643
inline constexpr UINT ID_EDIT_REDO = 0xE12C;       // 57644

// Window and application commands.
inline constexpr UINT ID_WINDOW_SPLIT = 0xE135;  // 57653
inline constexpr UINT ID_APP_ABOUT = 0xE140;     // 57664
inline constexpr UINT ID_APP_EXIT = 0xE141;      // 57665
inline constexpr UINT ID_NEXT_PANE = 0xE150;     // 57680
inline constexpr UINT ID_PREV_PANE = 0xE151;     // 57681

