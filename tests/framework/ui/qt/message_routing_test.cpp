// The routing on Qt: the accelerators as keys a person presses on the frame's
// window, the menu's popups as Qt shows them, posted messages through Qt's
// queue.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/command_ids.h"
#include "framework/core/path_name.h"
#include "framework/core/text_codec.h"
#include "framework/ui/qt/window_widgets.h"
#include "framework/ui/routing_fixture.h"
#include "framework/ui/window_functions.h"
#include "qt_test_support.h"

void DeliverQueued() { DrainEvents(); }

namespace {

struct AcceleratorCase {
  int key;              // Qt key pressed with Ctrl
  UINT command;         // the command of that accelerator
  bool enabled;         // what the command's menu item would show
  const char* handled;  // the handler that runs; nullptr for none
  const char* why;
};

class AcceleratorTest : public MessageRoutingTest, public testing::WithParamInterface<AcceleratorCase> {};

TEST_P(AcceleratorTest, RunsOnlyEnabledCommands) {
  const AcceleratorCase& c = GetParam();
  EXPECT_EQ(m_pFrame->IsCommandEnabled(c.command) != FALSE, c.enabled) << c.why;
  m_pFrame->ShowWindow(SW_SHOW);
  ASSERT_TRUE(ActivateWindow(WidgetOf(*m_pFrame)));
  QTest::keyClick(WidgetOf(*m_pFrame), static_cast<Qt::Key>(c.key), Qt::ControlModifier);
  std::vector<std::string> expected;
  if (c.handled)
    expected.push_back(c.handled);
  EXPECT_EQ(g_log, expected) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AcceleratorTest,
    testing::Values(AcceleratorCase{Qt::Key_C, ID_EDIT_COPY, true, "frame:copy", "a served command runs"},
                    AcceleratorCase{Qt::Key_V, ID_EDIT_PASTE, false, nullptr, "nobody serves it"},
                    AcceleratorCase{Qt::Key_Z, ID_EDIT_UNDO, true, "view:undo", "the view comes first"}));

TEST_F(MessageRoutingTest, PopupsShowUnservedItemsDisabled) {
  std::vector<QMenu*> popups = MenuPopupsOf(*m_pFrame);
  ASSERT_EQ(popups.size(), 3u);
  Q_EMIT popups[1]->aboutToShow();
  std::vector<bool> enabled;
  for (QAction* pAction : popups[1]->actions())
    if (!pAction->isSeparator())
      enabled.push_back(pAction->isEnabled());
  // Undo (view), Cut (nobody), Copy (frame), Paste (nobody).
  EXPECT_EQ(enabled, (std::vector<bool>{true, false, true, false}));
}

// Qt shows the recent files the frame gives it, and each sends its command.
TEST_F(MessageRoutingTest, APopupShowsTheRecentFilesItIsGiven) {
  CWinApp& app = *AfxGetApp();
  app.LoadStdProfileSettings(4);
  CRecentFileList& recent = *app.GetRecentFileList();
  while (recent.GetCount() > 0)
    recent.Remove(0);
  recent.Add(CString("/elsewhere/b&c.txt"));
  recent.Add(AfxFullPath(CString("a.txt")));
  QMenu* pFile = MenuPopupsOf(*m_pFrame).at(0);
  Q_EMIT pFile->aboutToShow();
  QStringList texts;
  std::vector<bool> enabled;
  for (QAction* pAction : pFile->actions()) {
    texts << pAction->text();
    enabled.push_back(pAction->isEnabled());
  }
  EXPECT_EQ(texts, (QStringList{QStringLiteral("&New"), QString(), QStringLiteral("&1 a.txt"),
                                QStringLiteral("&2 /elsewhere/b&&c.txt"), QString(), QStringLiteral("E&xit")}));
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, true, true, true, true}));
  // No template of the application's can open it: it leaves the list.
  pFile->actions().at(3)->trigger();
  EXPECT_EQ(recent.GetCount(), 1);
  while (recent.GetCount() > 0)
    recent.Remove(0);
  Q_EMIT pFile->aboutToShow();
  EXPECT_EQ(pFile->actions().at(2)->text(), QStringLiteral("Recent File"));
  EXPECT_FALSE(pFile->actions().at(2)->isEnabled()) << "the place holder again, disabled";
}

TEST_F(MessageRoutingTest, PostedMessagesArriveInOrderOnTheEventLoop) {
  EXPECT_TRUE(PostMessageA(m_pFrame->m_hWnd, WM_COMMAND, ID_EDIT_COPY, 0));
  EXPECT_TRUE(PostMessageA(m_pFrame->m_hWnd, WM_COMMAND, ID_EDIT_UNDO, 0));
  EXPECT_TRUE(g_log.empty());
  DrainEvents();
  EXPECT_EQ(g_log, (std::vector<std::string>{"frame:copy", "view:undo"}));
}

TEST_F(MessageRoutingTest, MessagesToAWindowThatIsGoneAreDropped) {
  HWND hFrame = m_pFrame->m_hWnd;
  PostMessageA(hFrame, WM_COMMAND, ID_EDIT_COPY, 0);
  m_pFrame->SendMessage(WM_CLOSE);
  EXPECT_EQ(CWnd::FromHandle(hFrame), nullptr);
  EXPECT_FALSE(PostMessageA(hFrame, WM_COMMAND, ID_EDIT_COPY, 0));
  DrainEvents();
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_TRUE(m_pTemplate->GetDocuments().empty());
}

}  // namespace
