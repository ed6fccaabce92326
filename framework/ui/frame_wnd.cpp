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
#include <memory>

#include "framework/core/command_ids.h"
#include "framework/core/document.h"
#include "framework/ui/qt_support.h"
#include "framework/ui/resources.h"
#include "framework/ui/view.h"
#include "framework/ui/win_app.h"

KEM_IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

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
  QObject::connect(pAction, &QAction::triggered, pWnd->GetWidget(), [pWnd, nID] {
    AfxCallWndProc(pWnd, WM_COMMAND, nID, 0);
  });
}

// "&" in a file name is not an access key.
QString EscapeAccessKeys(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

}  // namespace

KEM_BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  OnCreateEntry(&CFrameWnd::OnCreate),
  OnMessageEntry(WM_CLOSE, &CFrameWnd::OnClose),
  OnMessageEntry(WM_DESTROY, &CFrameWnd::OnDestroy),
KEM_END_MESSAGE_MAP()

BOOL CFrameWnd::LoadFrame(UINT nIDResource, CCreateContext* pContext) {
  CString strFullString;
  if (AfxLoadString(nIDResource, strFullString))
    AfxExtractSubString(m_strTitle, strFullString, 0);

  auto* pWidget = new CFrameWidget(this);
  pWidget->setWindowTitle(ToQString(m_strTitle));
  // The system's default size: three quarters of the screen each way.
  QScreen* pScreen = QGuiApplication::primaryScreen();
  QSize available = pScreen ? pScreen->availableGeometry().size() : QSize(800, 600);
  pWidget->resize(available * 3 / 4);

  CCreateStruct cs;
  cs.lpCreateParams = pContext;
  if (!AttachWidget(pWidget, cs, nullptr))
    return FALSE;
  LoadMenu(nIDResource);
  LoadAccelTable(nIDResource);
  LoadIcon(nIDResource);
  return TRUE;
}

void CFrameWnd::LoadMenu(UINT nIDResource) {
  const CMenuResource* pMenu = AfxFindMenu(nIDResource);
  if (!pMenu)
    return;
  auto* pWidget = static_cast<QMainWindow*>(GetWidget());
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
    QObject::connect(pPopup, &QMenu::aboutToShow, pWidget, [this, pPopup] { OnInitMenuPopup(pPopup); });
  }
}

void CFrameWnd::LoadAccelTable(UINT nIDResource) {
  const CAccelTableResource* pTable = AfxFindAccelTable(nIDResource);
  if (!pTable)
    return;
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
    auto* pShortcut = new QShortcut(QKeySequence(nModifiers | nKey), GetWidget());
    pShortcut->setContext(Qt::WindowShortcut);
    UINT nID = entry.m_cmd;
    QObject::connect(pShortcut, &QShortcut::activated, GetWidget(), [this, nID] {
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
  GetWidget()->setWindowIcon(IconFromResource(*pIcon));
}

std::vector<QMenu*> CFrameWnd::GetMenuPopups() const {
  std::vector<QMenu*> popups;
  auto* pWidget = static_cast<QMainWindow*>(GetWidget());
  if (!pWidget || !pWidget->menuWidget())
    return popups;
  for (QAction* pAction : pWidget->menuBar()->actions())
    if (pAction->menu())
      popups.push_back(pAction->menu());
  return popups;
}

int CFrameWnd::OnCreate(CCreateStruct* lpCreateStruct) {
  auto* pContext = static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams);
  if (!OnCreateClient(pContext))
    return -1;
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(CCreateContext* pContext) {
  if (pContext && pContext->m_pNewViewClass)
    return CreateView(pContext) != nullptr;
  return TRUE;
}

CView* CFrameWnd::CreateView(CCreateContext* pContext) {
  std::unique_ptr<CView> pView = AfxCreateObject<CView>(pContext->m_pNewViewClass);
  // A view that never got its window is deleted here, not by PostNcDestroy.
  if (!pView || !pView->Create(this, pContext))
    return nullptr;
  static_cast<QMainWindow*>(GetWidget())->setCentralWidget(pView->GetWidget());
  // From here the view deletes itself when its window is destroyed.
  return pView.release();
}

void CFrameWnd::RecalcLayout() {
  QWidget* pWidget = GetWidget();
  if (!pWidget || !pWidget->layout())
    return;
  // Now, not on the next pass of the event loop: callers read sizes at once.
  pWidget->layout()->invalidate();
  pWidget->layout()->activate();
}

void CFrameWnd::SetActiveView(CView* pViewNew) { m_pViewActive = pViewNew; }

CDocument* CFrameWnd::GetActiveDocument() const { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::InitialUpdateFrame() {
  std::vector<CView*> views;
  for (CWnd* pChild : GetChildren())
    if (pChild->IsKindOf(KEM_RUNTIME_CLASS(CView)))
      views.push_back(static_cast<CView*>(pChild));
  if (!GetActiveView() && !views.empty())
    SetActiveView(views.front());
  for (CView* pView : views)
    pView->SendMessage(WM_INITIALUPDATE);
  int nCmdShow = -1;
  CWinApp* pApp = AfxGetApp();
  if (pApp && pApp->m_pMainWnd == this) {
    // The start-up show state applies to the main window's first showing only.
    nCmdShow = pApp->m_nCmdShow;
    pApp->m_nCmdShow = -1;
  }
  ActivateFrame(nCmdShow);
  OnUpdateFrameTitle();
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
  if (nCmdShow == -1)
    nCmdShow = IsWindowVisible() ? SW_SHOW : SW_SHOWNORMAL;
  ShowWindow(nCmdShow);
  if (IsWindowVisible()) {
    GetWidget()->raise();
    GetWidget()->activateWindow();
  }
}

void CFrameWnd::OnUpdateFrameTitle() {
  CDocument* pDocument = GetActiveDocument();
  if (pDocument)
    SetWindowText(pDocument->GetTitle() + " - " + m_strTitle);
  else
    SetWindowText(m_strTitle);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode) {
  if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode))
    return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode))
    return TRUE;
  CWinApp* pApp = AfxGetApp();
  return pApp && pApp->OnCmdMsg(nID, nCode);
}

BOOL CFrameWnd::IsCommandEnabled(UINT nID) { return OnCmdMsg(nID, CN_COMMAND_PROBE); }

BOOL CFrameWnd::OnAccelerator(UINT nID) {
  if (!IsWindowEnabled() || !IsCommandEnabled(nID))
    return FALSE;
  SendMessage(WM_COMMAND, nID);
  return TRUE;
}

void CFrameWnd::OnInitMenuPopup(QMenu* pPopup) {
  CWinApp* pApp = AfxGetApp();
  CRecentFileList* pRecent = pApp ? pApp->m_pRecentFileList.get() : nullptr;

  // The recent files take the place of their place holder.
  QList<QAction*> actions = pPopup->actions();
  auto itFirst = std::find_if(actions.begin(), actions.end(), [](QAction* p) { return IsRecentFileCommand(CommandOf(p)); });
  if (itFirst != actions.end() && pRecent) {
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
    int nCount = pRecent->GetCount();
    if (nCount == 0) {
      pHolder->setText(pHolder->property("kemResourceText").toString());
      pHolder->setEnabled(false);
    } else {
      CString strCurDir = AfxFullPath(".");
      for (int i = 0; i < nCount; ++i) {
        QString text = QStringLiteral("&%1 ").arg(i + 1) + EscapeAccessKeys(ToQString(pRecent->GetDisplayName(i, strCurDir)));
        UINT nID = pRecent->m_nStart + static_cast<UINT>(i);
        QAction* pAction = pHolder;
        if (i > 0) {
          pAction = new QAction(pPopup);
          pPopup->insertAction(pAfter, pAction);
          SendOnTrigger(pAction, this, nID);
        }
        pAction->setText(text);
        pAction->setData(nID);
        pAction->setEnabled(true);
      }
    }
  }

  for (QAction* pAction : pPopup->actions()) {
    UINT nID = CommandOf(pAction);
    if (pAction->isSeparator() || nID == 0 || IsRecentFileCommand(nID))
      continue;
    pAction->setEnabled(IsCommandEnabled(nID));
  }
}

void CFrameWnd::OnClose() {
  CDocument* pDocument = GetActiveDocument();
  // The document's changes are settled before its frame may close.
  if (pDocument && !pDocument->SaveModified())
    return;
  HWND hWnd = m_hWnd;
  CWinApp* pApp = AfxGetApp();
  if (pApp && pApp->m_pMainWnd == this) {
    if (!pDocument && !pApp->SaveAllModified())
      return;
    pApp->HideApplication();
    // Closing the documents destroys their frames, this one among them.
    pApp->CloseAllDocuments();
    if (!CWnd::FromHandle(hWnd))
      return;
  }
  DestroyWindow();
}

void CFrameWnd::OnDestroy() { m_pViewActive = nullptr; }

void CFrameWnd::PostNcDestroy() { delete this; }
