// CFrameWnd on Qt: a main window whose menu bar and shortcuts are made from
// the frame's resources.
#include "framework/ui/frame_wnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

#include "framework/core/command_ids.h"
#include "framework/ui/qt/native_window.h"
#include "framework/ui/qt/qt_support.h"
#include "framework/ui/qt/window_widgets.h"
#include "framework/ui/resources.h"
#include "framework/ui/view.h"
#include "framework/ui/window_system.h"

namespace {

// The widget of a frame: its close box asks the frame, which decides.
class CFrameWidget : public QMainWindow {
public:
  explicit CFrameWidget(CFrameWnd* pOwner) : m_pOwner(pOwner) {}

protected:
  void closeEvent(QCloseEvent* pEvent) override {
    // The frame answers on the event loop, outside this handler, since
    // closing destroys this widget.
    pEvent->ignore();
    m_pOwner->PostMessage(WM_CLOSE);
  }

private:
  CFrameWnd* m_pOwner;  // the frame object; outlives the widget's events
};

bool IsRecentFileCommand(UINT nID) { return nID >= ID_FILE_MRU_FILE1 && nID <= ID_FILE_MRU_LAST; }

// The Qt key of a virtual key code; 0 when there is none.
int QtKeyOf(WORD key) {
  if (key >= 'A' && key <= 'Z')
    return Qt::Key_A + (key - 'A');
  if (key >= '0' && key <= '9')
    return Qt::Key_0 + (key - '0');
  if (key >= VK_F6 - 5 && key <= VK_F6 + 6)
    return Qt::Key_F1 + (key - (VK_F6 - 5));
  switch (key) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: return 0;
  }
}

// The command an action sends; 0 for separators and popups.
UINT CommandOf(const QAction* pAction) { return pAction->data().toUInt(); }

// Sends the command to the window each time the action is triggered.
void SendOnTrigger(QAction* pAction, CWnd* pWnd, UINT nID) {
  QObject::connect(pAction, &QAction::triggered, WidgetOf(*pWnd), [pWnd, nID] {
    AfxCallWndProc(pWnd, WM_COMMAND, nID, 0);
  });
}

QMainWindow* MainWindowOf(const CFrameWnd& frame) { return static_cast<QMainWindow*>(WidgetOf(frame)); }

// Updates the items of a popup before it opens: the recent files in place of
// their place holder, and the enabled states.
void InitMenuPopup(CFrameWnd* pFrame, QMenu* pPopup) {
  QList<QAction*> actions = pPopup->actions();
  auto itFirst = std::find_if(actions.begin(), actions.end(), [](QAction* p) { return IsRecentFileCommand(CommandOf(p)); });
  std::vector<CRecentFileItem> recent;
  if (itFirst != actions.end() && pFrame->GetRecentFileItems(recent)) {
    QAction* pHolder = *itFirst;
    QAction* pAfter = nullptr;
    for (auto it = itFirst + 1; it != actions.end(); ++it) {
      if (!IsRecentFileCommand(CommandOf(*it))) {
        pAfter = *it;
        break;
      }
      pPopup->removeAction(*it);
      (*it)->deleteLater();
    }
    if (recent.empty()) {
      pHolder->setText(pHolder->property("kemResourceText").toString());
      pHolder->setEnabled(false);
    }
    for (std::size_t i = 0; i < recent.size(); ++i) {
      QAction* pAction = pHolder;
      if (i > 0) {
        pAction = new QAction(pPopup);
        pPopup->insertAction(pAfter, pAction);
        SendOnTrigger(pAction, pFrame, recent[i].m_nID);
      }
      pAction->setText(ToQString(recent[i].m_strText));
      pAction->setData(recent[i].m_nID);
      pAction->setEnabled(true);
    }
  }

  for (QAction* pAction : pPopup->actions()) {
    UINT nID = CommandOf(pAction);
    if (pAction->isSeparator() || nID == 0 || IsRecentFileCommand(nID))
      continue;
    pAction->setEnabled(pFrame->IsCommandEnabled(nID));
  }
}

}  // namespace

BOOL CFrameWnd::CreateNativeFrame(CCreateStruct& cs) {
  auto* pWidget = new CFrameWidget(this);
  pWidget->setWindowTitle(ToQString(m_strTitle));
  // The system's default size: three quarters of the screen each way.
  QScreen* pScreen = QGuiApplication::primaryScreen();
  QSize available = pScreen ? pScreen->availableGeometry().size() : QSize(800, 600);
  pWidget->resize(available * 3 / 4);
  return AttachNative(NewWindowHandle(), MakeNativeWindow(pWidget), cs, nullptr);
}

void CFrameWnd::LoadMenu(UINT nIDResource) {
  const CMenuResource* pMenu = AfxFindMenu(nIDResource);
  if (!pMenu)
    return;
  QMainWindow* pWidget = MainWindowOf(*this);
  QMenuBar* pBar = pWidget->menuBar();
  for (const CPopupResource& popup : pMenu->m_popups) {
    QMenu* pPopup = pBar->addMenu(Utf8ToQString(popup.m_pszText));
    for (const CMenuItemResource& item : popup.m_items) {
      if (item.m_nFlags & MF_SEPARATOR) {
        pPopup->addSeparator();
        continue;
      }
      QAction* pAction = pPopup->addAction(Utf8ToQString(item.m_pszText));
      pAction->setData(item.m_nID);
      pAction->setEnabled(!(item.m_nFlags & MF_GRAYED));
      // The place holder keeps its text for when the list is empty again.
      pAction->setProperty("kemResourceText", pAction->text());
      SendOnTrigger(pAction, this, item.m_nID);
    }
    QObject::connect(pPopup, &QMenu::aboutToShow, pWidget, [this, pPopup] { InitMenuPopup(this, pPopup); });
  }
}

void CFrameWnd::LoadAccelTable(UINT nIDResource) {
  const CAccelTableResource* pTable = AfxFindAccelTable(nIDResource);
  if (!pTable)
    return;
  QWidget* pWidget = WidgetOf(*this);
  for (const CAccelResource& entry : pTable->m_entries) {
    int nKey = QtKeyOf(entry.m_key);
    if (!nKey)
      continue;
    int nModifiers = 0;
    if (entry.m_fVirt & FCONTROL)
      nModifiers |= Qt::CTRL;
    if (entry.m_fVirt & FSHIFT)
      nModifiers |= Qt::SHIFT;
    if (entry.m_fVirt & FALT)
      nModifiers |= Qt::ALT;
    auto* pShortcut = new QShortcut(QKeySequence(nModifiers | nKey), pWidget);
    pShortcut->setContext(Qt::WindowShortcut);
    UINT nID = entry.m_cmd;
    QObject::connect(pShortcut, &QShortcut::activated, pWidget, [this, nID] {
      try {
        OnAccelerator(nID);
      } catch (...) {
        AfxReportCurrentException();
      }
    });
  }
}

void CFrameWnd::LoadIcon(UINT nIDResource) {
  const CIconResource* pIcon = AfxFindIcon(nIDResource);
  if (!pIcon)
    return;
  WidgetOf(*this)->setWindowIcon(IconFromResource(*pIcon));
}

void CFrameWnd::PlaceView(CView* pView) { MainWindowOf(*this)->setCentralWidget(WidgetOf(*pView)); }

void CFrameWnd::RecalcLayout() {
  QWidget* pWidget = WidgetOf(*this);
  if (!pWidget || !pWidget->layout())
    return;
  // Now, not on the next pass of the event loop: callers read sizes at once.
  pWidget->layout()->invalidate();
  pWidget->layout()->activate();
}

void CFrameWnd::BringToTop() {
  WidgetOf(*this)->raise();
  WidgetOf(*this)->activateWindow();
}

std::vector<QMenu*> MenuPopupsOf(const CFrameWnd& frame) {
  std::vector<QMenu*> popups;
  QMainWindow* pWidget = MainWindowOf(frame);
  if (!pWidget || !pWidget->menuWidget())
    return popups;
  for (QAction* pAction : pWidget->menuBar()->actions())
    if (pAction->menu())
      popups.push_back(pAction->menu());
  return popups;
}
