// The fixture of Kem's window tests, on whichever window system the test
// program runs: the application started the way its start-up does, stopped
// before the batch run, so the main window stays.
#pragma once

#include <gtest/gtest.h>

#include "app/kem_app.h"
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

  TempFolder m_folder;
  CFrameWnd* m_pFrame = nullptr;
};

}  // namespace
