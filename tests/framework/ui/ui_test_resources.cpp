// The resource module of the framework's window tests (ui_test_resources.h);
// their main routine (tests/support/ui_test_main.cpp, qt_test_main.cpp)
// installs it before any test runs.
#include "ui_test_resources.h"

#include "framework/core/command_ids.h"
#include "framework/core/message_box.h"  // IDOK: the OK button
#include "framework/ui/resource_types.h"
#include "support/ui_test_shell.h"

namespace {

constexpr CStringResource kStrings[] = {
    // Window title, document name, new-document type, filter name, filter
    // extension, file type identifier, file type name.
    {IDR_TEST_FRAME, "Test\n\nTest\n\n\nTest.Document\nTest Document"},
};

// New served by nobody; the recent files' place holder; Exit served by the
// application.
constexpr CMenuItemResource kFileItems[] = {
    {"&New", ID_FILE_NEW, MF_STRING},
    {nullptr, 0, MF_SEPARATOR},
    {"Recent File", ID_FILE_MRU_FILE1, MF_STRING | MF_GRAYED},
    {nullptr, 0, MF_SEPARATOR},
    {"E&xit", ID_APP_EXIT, MF_STRING},
};

// Undo and Copy served by the tests' classes, Cut disabled by an update
// handler, Paste served by nobody.
constexpr CMenuItemResource kEditItems[] = {
    {"&Undo\tCtrl+Z", ID_EDIT_UNDO, MF_STRING},
    {nullptr, 0, MF_SEPARATOR},
    {"Cu&t\tCtrl+X", ID_EDIT_CUT, MF_STRING},
    {"&Copy\tCtrl+C", ID_EDIT_COPY, MF_STRING},
    {"&Paste\tCtrl+V", ID_EDIT_PASTE, MF_STRING},
};

constexpr CMenuItemResource kHelpItems[] = {
    {"&About", ID_APP_ABOUT, MF_STRING},
};

constexpr CPopupResource kPopups[] = {
    {"&File", kFileItems},
    {"&Edit", kEditItems},
    {"&Help", kHelpItems},
};

constexpr CMenuResource kMenus[] = {{IDR_TEST_FRAME, kPopups}};

constexpr CAccelResource kAccelEntries[] = {
    {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
    {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},
    {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
};

constexpr CAccelTableResource kAccelerators[] = {{IDR_TEST_FRAME, kAccelEntries}};

constexpr char kDialogFont[] = "ＭＳ Ｐゴシック";

constexpr CDialogItemResource kDialogItems[] = {
    {CControlKind::Static, "試験用のﾀﾞｲｱﾛｸﾞ", 0, IDC_STATIC, 10, 10, 119, 8, WS_CHILD | WS_VISIBLE | SS_LEFT},
    {CControlKind::Static, "A & B", 0, IDC_STATIC, 10, 25, 119, 8, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX},
    {CControlKind::Button, "OK", 0, IDOK, 140, 7, 50, 14,
     WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
};

constexpr CDialogResource kDialogs[] = {
    {IDD_TEST_DIALOG, 0, 0, 200, 45, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
     "試験のﾀﾞｲｱﾛｸﾞ", 9, kDialogFont, kDialogItems},
    {IDD_TEST_FORM, 0, 0, 160, 100, WS_CHILD | DS_SETFONT, 0, nullptr, 9, kDialogFont, {}},
};

const CResourceModule kModule = {kStrings, kMenus, kAccelerators, kDialogs, {}, nullptr};

}  // namespace

const CResourceModule& TestResources() { return kModule; }
