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

// As a person presses it on the frame's window, once the frame is shown and
// active (a letter's Qt key is its upper-case ASCII code).
bool PressControlKey(CFrameWnd& frame, int key) {
  frame.ShowWindow(SW_SHOW);
  if (!ActivateWindow(WidgetOf(frame)))
    return false;
  QTest::keyClick(WidgetOf(frame), static_cast<Qt::Key>(key), Qt::ControlModifier);
  return true;
}

namespace {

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

}  // namespace
