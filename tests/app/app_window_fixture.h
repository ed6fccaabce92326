// The fixture of Kem's window tests, on whichever window system the test
// program runs: the application started the way its start-up does, stopped
// before the batch run, so the main window stays.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "app/kem_app.h"
#include "framework/core/command_ids.h"
#include "framework/ui/frame_wnd.h"
#include "framework/ui/resources.h"
#include "framework/ui/view.h"
#include "framework/ui/win_app.h"
#include "res/kem_resources.h"
#include "support/temp_folder.h"

// The windows under test are Kem's: made from Kem's resources.
const CResourceModule& TestResources() { return KemResources(); }

// Delivers what is queued, as the test program's event loop would: defined
// beside each program's tests.
void DeliverQueued();

namespace {

// The size of the form the view shows, as the view takes it when it has room
// for all of it: fitted to it from a frame far larger.
CSize FormSize(CFrameWnd& frame, CScrollView& view) {
  frame.SetWindowSize({4000, 3000});
  view.ResizeParentToFit();
  return view.GetWindowSize();
}

class AppWindowTest : public testing::Test {
protected:
  // The start-up's steps up to the batch run, as CKemApp::InitInstance takes
  // them: the registrations once, the command line (none) for each test.
  static void SetUpTestSuite() { theApp.RegisterServices(); }
  void SetUp() override {
    while (theApp.GetRecentFileList()->GetCount() > 0)
      theApp.GetRecentFileList()->Remove(0);
    ASSERT_TRUE(theApp.ProcessCommandLine());
    m_pFrame = static_cast<CFrameWnd*>(AfxGetMainWnd());
    ASSERT_TRUE(m_pFrame);
  }
  void TearDown() override {
    if (CWnd* pMainWnd = AfxGetMainWnd())
      pMainWnd->SendMessage(WM_CLOSE);
    DeliverQueued();
  }

  CDocument* Document() const { return m_pFrame->GetActiveDocument(); }

  // Opens doc.txt, which holds text, and saves it: the file is left empty.
  void ExpectSavingEmptiesTheDocument() {
    m_folder.Write("doc.txt", "some text");
    ASSERT_TRUE(theApp.OpenDocumentFile("doc.txt"));
    m_pFrame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
    EXPECT_EQ(m_folder.Read("doc.txt"), "");
  }

  // The initial update shrinks the frame to the form in each direction where
  // the view is larger, and never makes it larger: on every window system.
  void ExpectTheInitialUpdateShrinksButNeverGrows() {
    auto* pView = static_cast<CScrollView*>(m_pFrame->GetActiveView());
    CSize form = FormSize(*m_pFrame, *pView);
    ASSERT_GT(form.cx, 0);
    ASSERT_GT(form.cy, 0);
    struct {
      int dx, dy;  // the view's client area against the form's size before the update
      const char* why;
    } cases[] = {
        {120, 80, "larger both ways: shrunk to the form"},
        {-60, -40, "smaller both ways: kept"},
        {90, -30, "wider but lower: only the width shrinks"},
    };
    for (const auto& c : cases) {
      m_pFrame->RecalcLayout();
      CSize view = pView->GetWindowSize();
      CSize frame = m_pFrame->GetWindowSize();
      m_pFrame->SetWindowSize({frame.cx + form.cx + c.dx - view.cx, frame.cy + form.cy + c.dy - view.cy});
      m_pFrame->RecalcLayout();
      CSize before = pView->GetWindowSize();
      CSize frameBefore = m_pFrame->GetWindowSize();
      pView->OnInitialUpdate();
      CSize after = pView->GetWindowSize();
      EXPECT_EQ(after.cx, std::min(before.cx, form.cx)) << c.why;
      EXPECT_EQ(after.cy, std::min(before.cy, form.cy)) << c.why;
      EXPECT_LE(m_pFrame->GetWindowSize().cx, frameBefore.cx) << c.why;
      EXPECT_LE(m_pFrame->GetWindowSize().cy, frameBefore.cy) << c.why;
    }
  }

  TempFolder m_folder;
  CFrameWnd* m_pFrame = nullptr;
};

}  // namespace
