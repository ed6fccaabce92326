// The portable window logic on the headless window system: how commands
// travel, what a popup shows and enables, the recent files, the
// accelerators' commands and the posted messages. How Qt shows and takes
// them (its menus, its key presses, its queue) is in qt/message_routing_test.cpp.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "framework/core/path_name.h"
#include "framework/core/text_codec.h"
#include "framework/ui/headless/headless_window_system.h"
#include "framework/ui/routing_fixture.h"
#include "framework/ui/window_functions.h"

void DeliverQueued() { AfxHeadlessDeliverQueued(); }

bool PressControlKey(CFrameWnd& frame, int key) { return AfxHeadlessPressKey(frame, FCONTROL, static_cast<WORD>(key)); }

namespace {

// An item as a popup shows it, in UTF-8 for the test's messages.
struct Shown {
  std::string text;
  UINT id;
  bool enabled;
  friend bool operator==(const Shown&, const Shown&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "{" << s.text << ", " << s.id << ", " << (s.enabled ? "enabled" : "disabled") << "}";
  }
};

std::vector<Shown> ShownItems(const std::vector<CMenuItem>& items) {
  std::vector<Shown> shown;
  for (const CMenuItem& item : items)
    shown.push_back({TextToUtf8(item.m_strText.View()), item.m_nID, item.m_bEnabled != FALSE});
  return shown;
}

// Undo is served by both the view and the frame, so a single "view:undo" shows that the search
// stops at the first handler. Redo has no entry in the view and reaches the document; Copy passes
// both and ends at the frame.
TEST_F(MessageRoutingTest, CommandsGoToViewThenDocumentThenFrame) {
  m_pFrame->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
  m_pFrame->SendMessage(WM_COMMAND, ID_EDIT_REDO);
  m_pFrame->SendMessage(WM_COMMAND, ID_EDIT_COPY);
  EXPECT_EQ(g_log, (std::vector<std::string>{"view:undo", "doc:redo", "frame:copy"}));
}

TEST_F(MessageRoutingTest, AnAcceleratorOfAFrameThatTakesNoInputDoesNothing) {
  m_pFrame->EnableWindow(FALSE);
  EXPECT_TRUE(AfxHeadlessPressKey(*m_pFrame, FCONTROL, 'C'));
  m_pFrame->EnableWindow(TRUE);
  EXPECT_TRUE(g_log.empty());
  EXPECT_FALSE(AfxHeadlessPressKey(*m_pFrame, FSHIFT, 'C')) << "Shift+C is no accelerator of the frame";
  EXPECT_TRUE(g_log.empty());
}

TEST_F(MessageRoutingTest, PopupsShowUnservedItemsDisabled) {
  std::vector<CMenuPopup> bar = AfxHeadlessMenuBar(*m_pFrame);
  ASSERT_EQ(bar.size(), 3u);
  EXPECT_EQ(bar[1].m_strTitle, "&Edit");
  // Undo (view), Cut (nobody), Copy (frame), Paste (nobody).
  EXPECT_EQ(ShownItems(AfxHeadlessOpenPopup(*m_pFrame, 1)),
            (std::vector<Shown>{{"&Undo\tCtrl+Z", ID_EDIT_UNDO, true},
                                {"", 0, false},
                                {"Cu&t\tCtrl+X", ID_EDIT_CUT, false},
                                {"&Copy\tCtrl+C", ID_EDIT_COPY, true},
                                {"&Paste\tCtrl+V", ID_EDIT_PASTE, false}}));
  EXPECT_TRUE(AfxHeadlessOpenPopup(*m_pFrame, 3).empty()) << "a popup the menu does not have";
}

TEST_F(MessageRoutingTest, AChosenItemSendsItsCommandOnlyWhenEnabled) {
  EXPECT_TRUE(AfxHeadlessChooseMenuItem(*m_pFrame, 1, 3)) << "Copy";
  EXPECT_FALSE(AfxHeadlessChooseMenuItem(*m_pFrame, 1, 4)) << "Paste, served by nobody";
  EXPECT_FALSE(AfxHeadlessChooseMenuItem(*m_pFrame, 1, 1)) << "a separator";
  EXPECT_EQ(g_log, (std::vector<std::string>{"frame:copy"}));
}

// The File popup with the recent files, as the frame builds it once for
// every window system.
TEST_F(MessageRoutingTest, TheRecentFilesTakeThePlaceOfTheirPlaceHolder) {
  const Shown kNew{"&New", ID_FILE_NEW, false};
  const Shown kSeparator{"", 0, false};
  const Shown kExit{"E&xit", ID_APP_EXIT, true};
  CWinApp& app = *AfxGetApp();
  if (!app.GetRecentFileList()) {
    EXPECT_EQ(ShownItems(AfxHeadlessOpenPopup(*m_pFrame, 0)),
              (std::vector<Shown>{kNew, kSeparator, {"Recent File", ID_FILE_MRU_FILE1, false}, kSeparator, kExit}))
        << "an application without a list: the place holder as the resource states it";
    app.LoadStdProfileSettings(4);
  }
  CRecentFileList& recent = *app.GetRecentFileList();
  while (recent.GetCount() > 0)
    recent.Remove(0);
  EXPECT_EQ(ShownItems(AfxHeadlessOpenPopup(*m_pFrame, 0)),
            (std::vector<Shown>{kNew, kSeparator, {"Recent File", ID_FILE_MRU_FILE1, false}, kSeparator, kExit}))
      << "an empty list: the place holder, disabled";

  recent.Add(CString("/elsewhere/b&c.txt"));
  recent.Add(AfxFullPath(CString("a.txt")));
  // A file of the current folder by its name, any other by its path; an "&"
  // of a name is no access key.
  EXPECT_EQ(ShownItems(AfxHeadlessOpenPopup(*m_pFrame, 0)),
            (std::vector<Shown>{kNew, kSeparator, {"&1 a.txt", ID_FILE_MRU_FILE1, true},
                                {"&2 /elsewhere/b&&c.txt", ID_FILE_MRU_FILE1 + 1, true}, kSeparator, kExit}));

  // No template of the application's can open it: it leaves the list.
  EXPECT_TRUE(AfxHeadlessChooseMenuItem(*m_pFrame, 0, 3));
  EXPECT_EQ(recent.GetCount(), 1);
  EXPECT_EQ(recent[0], AfxFullPath(CString("a.txt")));
  recent.Remove(0);
  EXPECT_EQ(ShownItems(AfxHeadlessOpenPopup(*m_pFrame, 0))[2], (Shown{"Recent File", ID_FILE_MRU_FILE1, false}))
      << "the place holder again";
}

TEST_F(MessageRoutingTest, TheFrameIsCaptionedAndShownWithItsViewFillingIt) {
  EXPECT_EQ(AfxHeadlessWindowText(*m_pFrame), TextFromUtf8("無題 - Test"));
  EXPECT_TRUE(m_pFrame->IsWindowVisible());
  CView* pView = m_pFrame->GetActiveView();
  ASSERT_TRUE(pView);
  EXPECT_TRUE(pView->IsWindowVisible()) << "shown with its frame";
  EXPECT_EQ(pView->GetWindowSize(), m_pFrame->GetWindowSize()) << "the client area is the view's";
  m_pFrame->ShowWindow(SW_HIDE);
  EXPECT_FALSE(pView->IsWindowVisible()) << "hidden with its frame";
}

}  // namespace
