// The tables the framework's portable side reads for the Win32 window tests;
// the system reads the resources themselves from win32_test_resources.rc.
#include "win32_test_resources.h"

#include "framework/ui/resource_types.h"

namespace {

constexpr CStringResource kStrings[] = {
    {IDR_TEST_FRAME, "Test\n\nTest\n\n\nTest.Document\nTest Document"},
};

constexpr CDialogResource kDialogs[] = {
    {IDD_TEST_DIALOG, 0, 0, 200, 45, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
     "試験のﾀﾞｲｱﾛｸﾞ", 9, "ＭＳ Ｐゴシック", {}},
    {IDD_TEST_FORM, 0, 0, 160, 100, WS_CHILD | DS_SETFONT, 0, nullptr, 9, "ＭＳ Ｐゴシック", {}},
};

const CResourceModule kModule = {kStrings, {}, {}, kDialogs, {}, nullptr};

}  // namespace

const CResourceModule& Win32TestResources() { return kModule; }
