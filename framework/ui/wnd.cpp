#include "framework/ui/wnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "framework/ui/frame_wnd.h"
#include "framework/ui/window_functions.h"
#include "framework/ui/qt_support.h"
#include "framework/ui/win_app.h"

KEM_IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace {

// The windows that exist, by handle. Handles count up and are never reused.
std::unordered_map<HWND, CWnd*>& HandleMap() {
  static std::unordered_map<HWND, CWnd*> map;
  return map;
}

std::uintptr_t g_nLastHandle = 0;  // the last handle given out
bool g_bQuitting = false;          // a quit has been delivered
int g_nQuitCode = 0;               // its exit code

HWND NewHandle() { return reinterpret_cast<HWND>(++g_nLastHandle); }

// A posted message on its way through the Qt event queue.
class CPostedMessage : public QEvent {
public:
  static QEvent::Type EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  CPostedMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
      : QEvent(EventType()), m_hWnd(hWnd), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

  HWND m_hWnd;      // the addressee; nullptr for the thread itself (WM_QUIT)
  UINT m_message;   // the message
  WPARAM m_wParam;  // its first parameter
  LPARAM m_lParam;  // its second parameter
};

// Receives posted messages from the event loop and hands them to their windows.
class CMessagePump : public QObject {
public:
  void customEvent(QEvent* pEvent) override {
    if (pEvent->type() != CPostedMessage::EventType())
      return;
    auto* pMessage = static_cast<CPostedMessage*>(pEvent);
    if (pMessage->m_message == WM_QUIT && !pMessage->m_hWnd) {
      g_bQuitting = true;
      g_nQuitCode = static_cast<int>(pMessage->m_wParam);
      QCoreApplication::exit(g_nQuitCode);
      return;
    }
    // A window destroyed since the message was posted has no handle any more.
    if (CWnd* pWnd = CWnd::FromHandle(pMessage->m_hWnd))
      AfxCallWndProc(pWnd, pMessage->m_message, pMessage->m_wParam, pMessage->m_lParam);
  }
};

CMessagePump* Pump() {
  static QPointer<CMessagePump> pPump;
  if (!pPump && QCoreApplication::instance()) {
    pPump = new CMessagePump;
    // Dies with the application object, which owns the event queue.
    pPump->setParent(QCoreApplication::instance());
  }
  return pPump;
}

BOOL Post(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CMessagePump* pPump = Pump();
  if (!pPump)
    return FALSE;
  QCoreApplication::postEvent(pPump, new CPostedMessage(hWnd, message, wParam, lParam));
  return TRUE;
}

}  // namespace

CWnd::CWnd() = default;

CWnd::~CWnd() {
  // An object deleted while its window exists takes the window with it; it
  // must not be deleted a second time by PostNcDestroy.
  if (m_hWnd) {
    m_bInDestructor = TRUE;
    DestroyWindow();
  }
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  auto it = HandleMap().find(hWnd);
  return it == HandleMap().end() ? nullptr : it->second;
}

BOOL CWnd::AttachWidget(QWidget* pWidget, CCreateStruct& cs, CWnd* pParentWnd) {
  assert(!m_hWnd && !m_pWidget && pWidget);
  m_pWidget = pWidget;
  m_hWnd = NewHandle();
  HandleMap()[m_hWnd] = this;
  m_pParentWnd = pParentWnd;
  if (pParentWnd)
    pParentWnd->m_children.push_back(this);
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    // A refused creation leaves nothing behind: no window and no PostNcDestroy.
    while (!m_children.empty())
      m_children.back()->DestroyWindow();
    DetachWidget();
    return FALSE;
  }
  return TRUE;
}

void CWnd::DetachWidget() {
  if (m_pParentWnd)
    std::erase(m_pParentWnd->m_children, this);
  m_pParentWnd = nullptr;
  HandleMap().erase(m_hWnd);
  m_hWnd = nullptr;
  if (QWidget* pWidget = std::exchange(m_pWidget, nullptr)) {
    pWidget->hide();
    // The widget may be inside one of its own event handlers right now (a
    // menu item that closes the frame); Qt deletes it once that is over.
    pWidget->setParent(nullptr);
    pWidget->deleteLater();
  }
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd)
    return FALSE;
  while (!m_children.empty())
    m_children.back()->DestroyWindow();
  SendMessage(WM_DESTROY);
  CWinApp* pApp = AfxGetApp();
  if (pApp && pApp->m_pMainWnd == this) {
    // The main window is gone: the application has nothing left to do.
    pApp->m_pMainWnd = nullptr;
    AfxPostQuitMessage(0);
  }
  DetachWidget();
  if (!m_bInDestructor)
    PostNcDestroy();
  return TRUE;
}

void CWnd::PostNcDestroy() {}

BOOL CWnd::ShowWindow(int nCmdShow) {
  if (!m_pWidget)
    return FALSE;
  BOOL bWasVisible = m_pWidget->isVisible();
  if (nCmdShow == SW_HIDE) {
    m_pWidget->hide();
    return bWasVisible;
  }
  if (nCmdShow == SW_SHOWNORMAL)
    m_pWidget->showNormal();
  else
    m_pWidget->show();
  // The active window is the one whose keyboard shortcuts work.
  if (m_pWidget->isWindow())
    m_pWidget->activateWindow();
  return bWasVisible;
}

void CWnd::UpdateWindow() {
  if (m_pWidget && m_pWidget->isVisible())
    m_pWidget->repaint();
}

BOOL CWnd::IsWindowVisible() const { return m_pWidget && m_pWidget->isVisible(); }

BOOL CWnd::EnableWindow(BOOL bEnable) {
  if (!m_pWidget)
    return FALSE;
  BOOL bWasDisabled = !m_pWidget->isEnabled();
  m_pWidget->setEnabled(bEnable != FALSE);
  return bWasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_pWidget && m_pWidget->isEnabled(); }

// Qt reads "[*]" in a window title as the place of a modified mark; doubled,
// it shows as itself.
void CWnd::SetWindowText(const CString& strText) {
  if (m_pWidget)
    m_pWidget->setWindowTitle(ToQString(strText).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

CSize CWnd::GetWindowSize() const {
  return m_pWidget ? CSize{m_pWidget->width(), m_pWidget->height()} : CSize{};
}

void CWnd::SetWindowSize(CSize size) {
  if (m_pWidget)
    m_pWidget->resize(size.cx, size.cy);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) { return WindowProc(message, wParam, lParam); }

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_hWnd ? Post(m_hWnd, message, wParam, lParam) : FALSE;
}

CFrameWnd* CWnd::GetParentFrame() const {
  for (CWnd* pWnd = m_pParentWnd; pWnd; pWnd = pWnd->m_pParentWnd)
    if (pWnd->IsKindOf(KEM_RUNTIME_CLASS(CFrameWnd)))
      return static_cast<CFrameWnd*>(pWnd);
  return nullptr;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND)
    return OnCommand(wParam, lParam) ? 0 : DefWindowProc(message, wParam, lParam);
  if (message == WM_CREATE) {
    if (const CMessageEntry* pEntry = FindMessageEntry(WM_CREATE, 0, CMessageSig::CreateStruct))
      return (this->*(pEntry->m_pfn.m_pfnCreate))(reinterpret_cast<CCreateStruct*>(lParam));
    return DefWindowProc(message, wParam, lParam);
  }
  if (const CMessageEntry* pEntry = FindMessageEntry(message, 0, CMessageSig::Void)) {
    // The handler may destroy this window (and the object): nothing of it is
    // touched afterwards.
    (this->*(pEntry->m_pfn.m_pfnVoid))();
    return 0;
  }
  return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM /*lParam*/) {
  return OnCmdMsg(static_cast<UINT>(wParam & 0xFFFF), CN_COMMAND);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  if (message == WM_CLOSE)
    DestroyWindow();
  return 0;
}

BOOL PostMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hWnd && !CWnd::FromHandle(hWnd))
    return FALSE;
  return Post(hWnd, message, wParam, lParam);
}

BOOL UpdateWindow(HWND hWnd) {
  CWnd* pWnd = CWnd::FromHandle(hWnd);
  if (!pWnd)
    return FALSE;
  pWnd->UpdateWindow();
  return TRUE;
}

void AfxPostQuitMessage(int nExitCode) { Post(nullptr, WM_QUIT, static_cast<WPARAM>(nExitCode), 0); }

BOOL AfxIsQuitting() { return g_bQuitting; }

int AfxGetQuitCode() { return g_nQuitCode; }

CWnd* AfxGetMainWnd() {
  CWinApp* pApp = AfxGetApp();
  return pApp ? pApp->m_pMainWnd : nullptr;
}
