// Modal dialogs on the headless window system: how a run ends, what its
// owner may do meanwhile, and what a dialog is made from. How a person ends
// one with the keyboard or the mouse on a screen is Qt's (qt/dialog_test.cpp).
#include <gtest/gtest.h>

#include <functional>

#include "framework/core/message_box.h"
#include "framework/core/text_codec.h"
#include "framework/ui/dialog.h"
#include "framework/ui/headless/headless_window_system.h"
#include "framework/ui/win_app.h"
#include "framework/ui/window_system.h"
#include "dialog_fixture.h"
#include "ui_test_resources.h"

namespace {

using EndCase = CEndCase<CWnd&>;
using DialogEndTest = TDialogEndTest<CWnd&>;

// The callback runs while the dialog is modal, so it is set before DoModal. It notes what can be
// seen only during the run, then acts as the case says; the rest is checked after DoModal returns.
TEST_P(DialogEndTest, EndsWithTheCodeOfWhatEndedIt) {
  const EndCase& c = GetParam();
  COwnerWnd& owner = m_owner;
  bool bOwnerDisabled = false;
  HWND hDialog = nullptr;
  AfxHeadlessWhenModal([&](CWnd& dialog) {
    // Copied during the run because the dialog's own m_hWnd is empty afterwards; the copy lets the
    // test ask whether the handle still leads to a window.
    hDialog = dialog.m_hWnd;
    bOwnerDisabled = !owner.IsWindowEnabled();
    // An empty act leaves the dialog open with no answer, and DoModal must then return IDCANCEL by
    // itself instead of waiting.
    if (c.act)
      c.act(dialog);
  });
  CDialog dialog(IDD_TEST_DIALOG, &owner);
  EXPECT_EQ(dialog.DoModal(), c.result) << c.why;
  EXPECT_TRUE(hDialog) << c.why << ": the dialog ran";
  EXPECT_TRUE(bOwnerDisabled) << c.why;
  EXPECT_TRUE(owner.IsWindowEnabled()) << c.why;
  EXPECT_EQ(CWnd::FromHandle(hDialog), nullptr) << c.why << ": the dialog's window is gone";
  EXPECT_FALSE(dialog.m_hWnd) << c.why;
}

// SendMessage delivers the command inside the callback, while PostMessage leaves it queued after
// the callback returns. The posted IDOK therefore has to be handled before the run is given up as
// unanswered, or the result would be IDCANCEL.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogEndTest,
    testing::Values(
        EndCase{[](CWnd& d) { EXPECT_TRUE(AfxHeadlessClickButton(d, IDOK)); }, IDOK, "the template's OK button"},
        EndCase{[](CWnd& d) { d.SendMessage(WM_COMMAND, IDCANCEL); }, IDCANCEL, "the Cancel command (Escape, the close box)"},
        EndCase{[](CWnd& d) { static_cast<CDialog&>(d).EndDialog(5); }, 5, "a code of the program's own"},
        EndCase{[](CWnd& d) { d.PostMessage(WM_COMMAND, IDOK); }, IDOK, "an answer waiting in the queue is handled"},
        EndCase{nullptr, IDCANCEL, "nobody answers without a display: cancelled, never waiting"}));

TEST(DialogTest, AnOwnerThatTookNoInputBeforeTakesNoneAfter) {
  struct {
    BOOL enabledBefore;
    const char* why;
  } cases[] = {
      {TRUE, "an owner that took input takes it again"},
      {FALSE, "an owner disabled before stays disabled"},
  };
  for (const auto& c : cases) {
    COwnerWnd owner;
    owner.EnableWindow(c.enabledBefore);
    bool bDisabledMeanwhile = false;
    AfxHeadlessWhenModal([&](CWnd&) { bDisabledMeanwhile = !owner.IsWindowEnabled(); });
    CDialog dialog(IDD_TEST_DIALOG, &owner);
    // The callback gives no answer, so the run is cancelled; only the owner's state matters here.
    // Simply enabling the owner at the end would fail the FALSE row.
    dialog.DoModal();
    EXPECT_TRUE(bDisabledMeanwhile) << c.why;
    EXPECT_EQ(owner.IsWindowEnabled(), c.enabledBefore) << c.why;
  }
}

TEST(DialogTest, IsBuiltFromItsTemplateAndShownOverItsOwner) {
  COwnerWnd owner;
  owner.ShowWindow(SW_SHOW);
  CString caption;
  bool bShown = false;
  bool bHasOK = false;
  AfxHeadlessWhenModal([&](CWnd& dialog) {
    caption = AfxHeadlessWindowText(dialog);
    bShown = dialog.IsWindowVisible();
    // The click comes last because it also ends the run with IDOK; the caption and visibility are
    // read while the window is surely there.
    bHasOK = AfxHeadlessClickButton(dialog, IDOK);
  });
  CDialog dialog(IDD_TEST_DIALOG, &owner);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Window text is in the program's own encoding, so the UTF-8 literal is converted first. Its
  // half-width katakana must stay half-width.
  EXPECT_EQ(caption, TextFromUtf8("試験のﾀﾞｲｱﾛｸﾞ"));
  EXPECT_TRUE(bShown);
  EXPECT_TRUE(bHasOK) << "the template's OK button";
}

// A dialog whose creation its handler refuses.
class CRefusingDialog : public CDialog {
  KEM_DECLARE_MESSAGE_MAP()

public:
  CRefusingDialog() : CDialog(IDD_TEST_DIALOG) {}
  // A result of -1 refuses the creation, so DoModal has no window to run and gives -1 itself.
  int OnCreate(CCreateStruct*) { return -1; }
};
KEM_BEGIN_MESSAGE_MAP(CRefusingDialog, CDialog)
  OnCreateEntry(&CRefusingDialog::OnCreate),
KEM_END_MESSAGE_MAP()

TEST(DialogTest, ADialogThatCannotBeMadeGivesMinusOneAndNeverRuns) {
  // Each row builds its dialog inside the function, so it is made anew for the run and destroyed
  // when DoModal has returned.
  struct {
    std::function<INT_PTR()> run;
    const char* why;
  } cases[] = {
      {[] { return CDialog(9999).DoModal(); }, "the program has no template of that number"},
      {[] { return CRefusingDialog().DoModal(); }, "its OnCreate refuses"},
  };
  for (const auto& c : cases) {
    bool bRan = false;
    AfxHeadlessWhenModal([&](CWnd&) { bRan = true; });
    EXPECT_EQ(c.run(), -1) << c.why;
    EXPECT_FALSE(bRan) << c.why;
    // The callback should not have run, so it may still be set, and it refers to bRan, which ends
    // with this round. Clearing it keeps a later dialog from calling it.
    AfxHeadlessWhenModal(nullptr);
  }
}

}  // namespace
