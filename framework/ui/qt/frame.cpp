// A frame on Qt: a main window whose menu bar shows the frame's menu and
// whose shortcuts are made from the frame's accelerators.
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

#include <vector>

#include "framework/ui/frame_wnd.h"
#include "framework/ui/qt/native_window.h"
#include "framework/ui/qt/qt_support.h"
#include "framework/ui/qt/qt_window_system.h"
#include "framework/ui/qt/window_widgets.h"
#include "framework/ui/resources.h"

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

// Sends the command to the window each time the action is triggered.
void SendOnTrigger(QAction* pAction, CWnd* pWnd, UINT nID) {
  QObject::connect(pAction, &QAction::triggered, WidgetOf(*pWnd), [pWnd, nID] {
    AfxCallWndProc(pWnd, WM_COMMAND, nID, 0);
  });
}

// Puts the items into the popup in place of those it holds.
void ShowItems(CFrameWnd* pFrame, QMenu* pPopup, const std::vector<CMenuItem>& items) {
  // An action may be inside its own handler right now; Qt deletes it once that is over.
  for (QAction* pAction : pPopup->actions()) {
    pPopup->removeAction(pAction);
    pAction->deleteLater();
  }
  for (const CMenuItem& item : items) {
    if (item.m_nID == 0) {
      pPopup->addSeparator();
      continue;
    }
    QAction* pAction = pPopup->addAction(ToQString(item.m_strText));
    pAction->setData(item.m_nID);
    pAction->setEnabled(item.m_bEnabled != FALSE);
    SendOnTrigger(pAction, pFrame, item.m_nID);
  }
}

// A frame's native part: its main window.
class CQtFrame : public CQtWindow, public CNativeFrame {
public:
  CQtFrame(CFrameWnd& frame, QMainWindow* pWidget) : CQtWindow(pWidget), m_frame(frame) {}

  CNativeFrame* Frame() override { return this; }
  void ShowMenu(const std::vector<CMenuPopup>& bar) override;
  void LoadAccelTable(UINT nIDResource) override;
  void LoadIcon(UINT nIDResource) override;
  void PlaceView(CWnd& view) override { MainWindow()->setCentralWidget(WidgetOf(view)); }
  void RecalcLayout() override;
  void BringToTop() override {
    Widget()->raise();
    Widget()->activateWindow();
  }

  QMainWindow* MainWindow() const { return static_cast<QMainWindow*>(Widget()); }

private:
  CFrameWnd& m_frame;  // the frame it shows; outlives it
};

void CQtFrame::ShowMenu(const std::vector<CMenuPopup>& bar) {
  QMainWindow* pWidget = MainWindow();
  CFrameWnd* pFrame = &m_frame;
  for (std::size_t i = 0; i < bar.size(); ++i) {
    QMenu* pPopup = pWidget->menuBar()->addMenu(ToQString(bar[i].m_strTitle));
    ShowItems(pFrame, pPopup, bar[i].m_items);
    QObject::connect(pPopup, &QMenu::aboutToShow, pWidget, [pFrame, pPopup, nPopup = static_cast<int>(i)] {
      try {
        ShowItems(pFrame, pPopup, pFrame->GetPopupItems(nPopup));
      } catch (...) {
        AfxReportCurrentException();
      }
    });
  }
}

void CQtFrame::LoadAccelTable(UINT nIDResource) {
  const CAccelTableResource* pTable = AfxFindAccelTable(nIDResource);
  if (!pTable)
    return;
  QWidget* pWidget = Widget();
  CFrameWnd* pFrame = &m_frame;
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
    QObject::connect(pShortcut, &QShortcut::activated, pWidget, [pFrame, nID] {
      try {
        pFrame->OnAccelerator(nID);
      } catch (...) {
        AfxReportCurrentException();
      }
    });
  }
}

void CQtFrame::LoadIcon(UINT nIDResource) {
  if (const CIconResource* pIcon = AfxFindIcon(nIDResource))
    Widget()->setWindowIcon(IconFromResource(*pIcon));
}

void CQtFrame::RecalcLayout() {
  QWidget* pWidget = Widget();
  if (!pWidget->layout())
    return;
  // Now, not on the next pass of the event loop: callers read sizes at once.
  pWidget->layout()->invalidate();
  pWidget->layout()->activate();
}

}  // namespace

BOOL CQtWindowSystem::CreateFrame(CFrameWnd& frame, const CString& strTitle, const CWnd::CAttach& attach) {
  auto* pWidget = new CFrameWidget(&frame);
  pWidget->setWindowTitle(ToQString(strTitle));
  // The system's default size: three quarters of the screen each way.
  QScreen* pScreen = QGuiApplication::primaryScreen();
  QSize available = pScreen ? pScreen->availableGeometry().size() : QSize(800, 600);
  pWidget->resize(available * 3 / 4);
  return attach(AfxNewWindowHandle(), std::make_unique<CQtFrame>(frame, pWidget));
}

std::vector<QMenu*> MenuPopupsOf(const CFrameWnd& frame) {
  std::vector<QMenu*> popups;
  auto* pWidget = static_cast<QMainWindow*>(WidgetOf(frame));
  if (!pWidget || !pWidget->menuWidget())
    return popups;
  for (QAction* pAction : pWidget->menuBar()->actions())
    if (pAction->menu())
      popups.push_back(pAction->menu());
  return popups;
}
