// A window on Qt: a widget; posted messages travel through Qt's event queue.
#include "framework/ui/qt/native_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "framework/ui/qt/qt_support.h"
#include "framework/ui/qt/qt_window_system.h"
#include "framework/ui/qt/window_widgets.h"

namespace {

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

// Receives posted messages from the event loop and hands them on; the quit
// ends the loop.
class CMessagePump : public QObject {
public:
  void customEvent(QEvent* pEvent) override {
    if (pEvent->type() != CPostedMessage::EventType())
      return;
    auto* pMessage = static_cast<CPostedMessage*>(pEvent);
    if (AfxDispatchPostedMessage(pMessage->m_hWnd, pMessage->m_message, pMessage->m_wParam, pMessage->m_lParam))
      QCoreApplication::exit(AfxGetQuitCode());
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

}  // namespace

BOOL CQtWindowSystem::QueueMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CMessagePump* pPump = Pump();
  if (!pPump)
    return FALSE;
  QCoreApplication::postEvent(pPump, new CPostedMessage(hWnd, message, wParam, lParam));
  return TRUE;
}

QWidget* WidgetOf(const CWnd& wnd) {
  return wnd.GetNative() ? static_cast<CQtWindow*>(wnd.GetNative())->Widget() : nullptr;
}

CQtWindow::~CQtWindow() {
  m_pWidget->hide();
  // The widget may be inside one of its own event handlers right now (a
  // menu item that closes the frame); Qt deletes it once that is over.
  m_pWidget->setParent(nullptr);
  m_pWidget->deleteLater();
}

BOOL CQtWindow::Show(int nCmdShow) {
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

void CQtWindow::Update() {
  if (m_pWidget->isVisible())
    m_pWidget->repaint();
}

void CQtWindow::Invalidate() { m_pWidget->update(); }

BOOL CQtWindow::IsVisible() const { return m_pWidget->isVisible(); }

BOOL CQtWindow::Enable(BOOL bEnable) {
  BOOL bWasDisabled = !m_pWidget->isEnabled();
  m_pWidget->setEnabled(bEnable != FALSE);
  return bWasDisabled;
}

BOOL CQtWindow::IsEnabled() const { return m_pWidget->isEnabled(); }

// Qt reads "[*]" in a window title as the place of a modified mark; doubled,
// it shows as itself.
void CQtWindow::SetText(const CString& strText) {
  m_pWidget->setWindowTitle(ToQString(strText).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

CSize CQtWindow::GetSize() const { return {m_pWidget->width(), m_pWidget->height()}; }

void CQtWindow::SetSize(CSize size) { m_pWidget->resize(size.cx, size.cy); }
