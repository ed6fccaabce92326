// Kem's resources: every text, number and size the shell's windows show.
// Texts are UTF-8 here; the framework hands them to the program as code
// page 932. Dialog sizes are dialog units of the dialog font.
#include "res/kem_resources.h"

#include <cstddef>

#include "framework/core/command_ids.h"
#include "framework/core/message_box.h"  // IDOK: the OK button
#include "framework/core/messages.h"
#include "res/kem_version.h"
#include "res/resource.h"

// Builds the shell's resources as constant tables that refer to one another from the bottom up:
// items sit in popups and dialogs, those in one table for each kind, and those in a single module.
// KemResources is the way out of the unnamed namespace, and list_resources walks the same module
// to write its listing. Nothing is computed or allocated by this code; changing a resource means
// editing a row. A number has to be unique within its kind only, so IDR_MAINFRAME can name a
// string, a menu, an accelerator table and an icon at once.
extern const unsigned char kIcon_icon128_32[];
// The arrays are declared without a bound, so sizeof cannot measure them here and each needs its
// size beside it.
extern const std::size_t kIcon_icon128_32_size;
extern const unsigned char kIcon_icon128_16[];
extern const std::size_t kIcon_icon128_16_size;
extern const unsigned char kIcon_icon129_32[];
extern const std::size_t kIcon_icon129_32_size;
extern const unsigned char kIcon_icon129_16[];
extern const std::size_t kIcon_icon129_16_size;

namespace {

// ---- String table, in ascending numbers ----

// The prompt of a recent-file entry; all sixteen share it.
#define KEM_MRU_PROMPT "指定のﾌｧｲﾙを開く"

// A newline separates the parts of a text, and an empty part keeps its newline because parts are
// found by position. The first row splits into "Kem", "", "Kem", "", "", "Kem.Document" and "Kem
// Document". Every text needs a code page 932 form, or list_resources exits with 1.
constexpr CStringResource kStrings[] = {
    // Sub-strings: window title, document name, new-document type, filter
    // name, filter extension, file type identifier, file type name.
    {IDR_MAINFRAME, "Kem\n\nKem\n\n\nKem.Document\nKem Document"},
    {0xE000, MessageUtf8(MessageId::AppTitle)},  // the application's title and name
    {0xE001, "ﾚﾃﾞｨ"},  // idle status text
    {ID_FILE_NEW, "新規にﾌｧｲﾙを作成\n新規ﾌｧｲﾙ"},
    {ID_FILE_OPEN, "既存のﾌｧｲﾙを開く\n開く"},
    {ID_FILE_CLOSE, "作業中のﾌｧｲﾙを閉じる\n閉じる"},
    {ID_FILE_SAVE, "作業中のﾌｧｲﾙを上書きして保存\n保存"},
    {ID_FILE_SAVE_AS, "作業中のﾌｧｲﾙを新しい名前で保存\n名前をつけて保存"},
    {ID_FILE_MRU_FILE1 + 0, KEM_MRU_PROMPT},
    {ID_FILE_MRU_FILE1 + 1, KEM_MRU_PROMPT},
    {ID_FILE_MRU_FILE1 + 2, KEM_MRU_PROMPT},
    {ID_FILE_MRU_FILE1 + 3, KEM_MRU_PROMPT},
    {ID_FILE_MRU_FILE1 + 4, KEM_MRU_PROMPT},
    {ID_FILE_MRU_FILE1 + 5, KEM_MRU_PROMPT},
    {ID_FILE_MRU_FILE1 + 6, KEM_MRU_PROMPT},
    {ID_FILE_MRU_FILE1 + 7, KEM_MRU_PROMPT},
    {ID_FILE_MRU_FILE1 + 8, KEM_MRU_PROMPT},
    {ID_FILE_MRU_FILE1 + 9, KEM_MRU_PROMPT},
    {ID_FILE_MRU_FILE1 + 10, KEM_MRU_PROMPT},
    {ID_FILE_MRU_FILE1 + 11, KEM_MRU_PROMPT},
    {ID_FILE_MRU_FILE1 + 12, KEM_MRU_PROMPT},
    {ID_FILE_MRU_FILE1 + 13, KEM_MRU_PROMPT},
    {ID_FILE_MRU_FILE1 + 14, KEM_MRU_PROMPT},
    {ID_FILE_MRU_FILE1 + 15, KEM_MRU_PROMPT},
    {ID_EDIT_CLEAR, "選択範囲を消去\n消去"},
    {ID_EDIT_CLEAR_ALL, "すべて消去\nすべて消去"},
    {ID_EDIT_COPY, "選択範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存\nｺﾋﾟｰ"},
    {ID_EDIT_CUT, "選択範囲を切り取ってｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存\n切り取り"},
    {ID_EDIT_FIND, "指定した文字列の検索\n検索"},
    {ID_EDIT_PASTE, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を貼り付け\n貼り付け"},
    {ID_EDIT_REPEAT, "直前に行った動作を繰り返す\n繰り返し"},
    {ID_EDIT_REPLACE, "指定した文字列を他の文字列で置換\n置換"},
    {ID_EDIT_SELECT_ALL, "ﾌｧｲﾙ内のすべてを選択\nすべて選択"},
    {ID_EDIT_UNDO, "直前に行った動作を元に戻す\n元に戻す"},
    {ID_EDIT_REDO, "直前に行った動作を繰り返す\n繰り返す"},
    {ID_WINDOW_SPLIT, "作業中のｳｨﾝﾄﾞｳを分割\n分割"},
    {ID_APP_ABOUT, "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示\nﾊﾞｰｼﾞｮﾝ情報"},
    {ID_APP_EXIT, "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示\n終了"},
    {ID_NEXT_PANE, "次のｳｨﾝﾄﾞｳに切り替える\n次のﾍﾟｲﾝ"},
    {ID_PREV_PANE, "前のｳｨﾝﾄﾞｳに切り替える\n前のﾍﾟｲﾝ"},
    // Status bar indicators.
    {0xE700, "EXT"},
    {0xE701, "CAP"},
    {0xE702, "NUM"},
    {0xE703, "SCRL"},
    {0xE704, "上書"},
    {0xE705, "記録"},
    {0xE706, "ｶﾅ"},
};

#undef KEM_MRU_PROMPT

// ---- Menu 128 ----

constexpr CMenuItemResource kFileItems[] = {
    {"新規作成(&N)\tCtrl+N", ID_FILE_NEW, MF_STRING},
    {"開く(&O)...\tCtrl+O", ID_FILE_OPEN, MF_STRING},
    {"上書き保存(&S)\tCtrl+S", ID_FILE_SAVE, MF_STRING},
    {"名前を付けて保存(&A)...", ID_FILE_SAVE_AS, MF_STRING},
    {nullptr, 0, MF_SEPARATOR},
    // The place holder of the recent-file list.
    {"最近使ったﾌｧｲﾙ", ID_FILE_MRU_FILE1, MF_GRAYED},
    {nullptr, 0, MF_SEPARATOR},
    {"ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", ID_APP_EXIT, MF_STRING},
};

// What follows the tab is only shown; the key works through the row of kMainAccelerators with the
// same command, so the two have to change together. The letter after & is the item's access key
// and should stay unique within the popup, here U, T, C and P.
constexpr CMenuItemResource kEditItems[] = {
    {"元に戻す(&U)\tCtrl+Z", ID_EDIT_UNDO, MF_STRING},
    {nullptr, 0, MF_SEPARATOR},
    {"切り取り(&T)\tCtrl+X", ID_EDIT_CUT, MF_STRING},
    {"ｺﾋﾟｰ(&C)\tCtrl+C", ID_EDIT_COPY, MF_STRING},
    {"貼り付け(&P)\tCtrl+V", ID_EDIT_PASTE, MF_STRING},
};

// This item shows no shortcut, and kMainAccelerators has no row for its command.
constexpr CMenuItemResource kHelpItems[] = {
    {"Kem のﾊﾞｰｼﾞｮﾝ情報(&A)...", ID_APP_ABOUT, MF_STRING},
};

// The order here is the order of the popups in the menu bar.
constexpr CPopupResource kMainPopups[] = {
    {"ﾌｧｲﾙ(&F)", kFileItems},
    {"編集(&E)", kEditItems},
    {"ﾍﾙﾌﾟ(&H)", kHelpItems},
};

constexpr CMenuResource kMenus[] = {
    {IDR_MAINFRAME, kMainPopups},
};

// ---- Accelerator table 128 ----

constexpr CAccelResource kMainAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
    {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
    {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
    {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
    {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
    {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},
    {FVIRTKEY | FALT, VK_BACK, ID_EDIT_UNDO},
    {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, VK_INSERT, ID_EDIT_COPY},
    {FVIRTKEY | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
    {FVIRTKEY, VK_F6, ID_NEXT_PANE},
    {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
};

// Several rows may lead to one command: Ctrl+Z and Alt+Backspace both send ID_EDIT_UNDO. With
// FVIRTKEY the key is a virtual-key code, so 'N' means the N key and not the character.
constexpr CAccelTableResource kAccelerators[] = {
    {IDR_MAINFRAME, kMainAccelerators},
};

// ---- Dialogs ----

// The dialog font of both templates.
constexpr char kDialogFont[] = "ＭＳ Ｐゴシック";

// The icon item has no text and names its icon by number; the listing takes an icon number only
// where the text is null. Positions are relative to the dialog: the button ends at 178 + 50 = 228
// of 235 units, and the texts end at 40 + 119 = 159, left of it.
constexpr CDialogItemResource kAboutItems[] = {
    {CControlKind::Static, nullptr, IDR_MAINFRAME, IDC_STATIC, 11, 17, 20, 20, WS_CHILD | WS_VISIBLE | SS_ICON},
    {CControlKind::Static, "Kem Version " KEM_VERSION_SHORT, 0, IDC_STATIC, 40, 10, 119, 8,
     WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX},
    {CControlKind::Static, "行ｸﾞﾙｰﾌﾟ並べ替えﾌｨﾙﾀ", 0, IDC_STATIC, 40, 25, 119, 8,
     WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT},
    {CControlKind::Button, "OK", 0, IDOK, 178, 7, 50, 14,
     WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
};

// DS_SETFONT makes the point size and font name count; the listing leaves the font out without it.
// The second template is a child with no caption and no controls. Neither has WS_VISIBLE, so the
// window has to be shown after it is made.
constexpr CDialogResource kDialogs[] = {
    {IDD_ABOUTBOX, 0, 0, 235, 55, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
     "Kemのﾊﾞｰｼﾞｮﾝ情報", 9, kDialogFont, kAboutItems},
    {IDD_KEM_FORM, 0, 0, 320, 200, WS_CHILD | DS_SETFONT, 0, nullptr, 9, kDialogFont, {}},
};

// ---- Icons ----

const CIconImageResource kAppIconImages[] = {
    {32, 32, {kIcon_icon128_32, kIcon_icon128_32_size}},
    {16, 16, {kIcon_icon128_16, kIcon_icon128_16_size}},
};

// Const and not constexpr, because the image sizes are defined elsewhere and are not constant
// expressions here.
const CIconImageResource kDocIconImages[] = {
    {32, 32, {kIcon_icon129_32, kIcon_icon129_32_size}},
    {16, 16, {kIcon_icon129_16, kIcon_icon129_16_size}},
};

// The About box's icon item refers to IDR_MAINFRAME, so that number has to stay in this table.
const CIconResource kIcons[] = {
    {IDR_MAINFRAME, kAppIconImages},
    {IDR_KEMTYPE, kDocIconImages},
};

// ---- Version block ----

constexpr CVersionStringResource kVersionStrings[] = {
    {"CompanyName", ""},
    {"FileDescription", "Kem ｱﾌﾟﾘｹｰｼｮﾝ"},
    {"FileVersion", KEM_VERSION_COMMAS},
    {"InternalName", "Kem"},
    {"LegalCopyright", "Copyright (C) Kem の開発者"},
    {"LegalTrademarks", ""},
    {"OriginalFilename", "Kem.EXE"},
    {"ProductName", "Kem ｱﾌﾟﾘｹｰｼｮﾝ"},
    {"ProductVersion", KEM_VERSION_COMMAS},
};

// The first two rows are the file and the product version, both from the same macros. The mask
// tells which flag bits are meaningful: the low six are, and all are clear.
constexpr CVersionResource kVersion = {
    {KEM_VERSION_MAJOR, KEM_VERSION_MINOR, KEM_VERSION_PATCH, KEM_VERSION_TWEAK},
    {KEM_VERSION_MAJOR, KEM_VERSION_MINOR, KEM_VERSION_PATCH, KEM_VERSION_TWEAK},
    0x3F,        // flags mask
    0,           // flags
    0x00000004,  // 32-bit windowing system
    0x00000001,  // application
    0,           // no subtype
    kResourceLanguage,
    1200,        // Unicode
    kVersionStrings,
};

// The module views the tables without copying them, so they need static storage.
const CResourceModule kModule = {kStrings, kMenus, kAccelerators, kDialogs, kIcons, &kVersion};

}  // namespace

// Each call returns the same object, which the caller does not own.
const CResourceModule& KemResources() { return kModule; }
