// The tables the framework's portable side reads for the Win32 window tests;
// the system reads the resources themselves from win32_test_resources.rc.
#include "win32_test_resources.h"

#include "framework/core/command_ids.h"
#include "framework/ui/resource_types.h"

namespace {

// Seven fields parted by line feeds: "Test", "", "Test", "", "", "Test.Document" and "Test
// Document". An empty field keeps its place, so dropping one line feed would shift those after it.
constexpr CStringResource kStrings[] = {
    {IDR_TEST_FRAME, "Test\n\nTest\n\n\nTest.Document\nTest Document"},
};

// The window tests compare these items by position; the recent files replace the place holder at
// index 2.
constexpr CMenuItemResource kFileItems[] = {
    {"&New\tCtrl+N", ID_FILE_NEW, MF_STRING},
    {nullptr, 0, MF_SEPARATOR},
    {"最近使ったﾌｧｲﾙ", ID_FILE_MRU_FILE1, MF_STRING | MF_GRAYED},
    {nullptr, 0, MF_SEPARATOR},
    {"E&xit", ID_APP_EXIT, MF_STRING},
};

constexpr CMenuItemResource kEditItems[] = {
    {"&Undo\tCtrl+Z", ID_EDIT_UNDO, MF_STRING},
    {nullptr, 0, MF_SEPARATOR},
    {"&Copy\tCtrl+C", ID_EDIT_COPY, MF_STRING},
    {"&Paste\tCtrl+V", ID_EDIT_PASTE, MF_STRING},
};

// The order gives the popup's index in the tests: 0 for File, 1 for Edit.
constexpr CPopupResource kPopups[] = {
    {"&File", kFileItems},
    {"&Edit", kEditItems},
};

constexpr CMenuResource kMenus[] = {{IDR_TEST_FRAME, kPopups}};

// The item lists stay empty, as the controls come from the system's own resources.
constexpr CDialogResource kDialogs[] = {
    {IDD_TEST_DIALOG, 0, 0, 200, 45, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
     "試験のﾀﾞｲｱﾛｸﾞ", 9, "ＭＳ Ｐゴシック", {}},
    {IDD_TEST_FORM, 0, 0, 160, 100, WS_CHILD | DS_SETFONT, 0, nullptr, 9, "ＭＳ Ｐゴシック", {}},
};

const CResourceModule kModule = {kStrings, kMenus, {}, kDialogs, {}, nullptr};

}  // namespace

const CResourceModule& Win32TestResources() { return kModule; }
