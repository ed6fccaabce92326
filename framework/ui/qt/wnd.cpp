// CWnd on Qt: a window is a widget, a handle is a number that counts up, and
// posted messages travel through Qt's event queue.
#include "framework/ui/wnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>

#include "framework/ui/qt/native_window.h"
#include "framework/ui/qt/qt_support.h"
#include "framework/ui/qt/window_widgets.h"
#include "framework/ui/window_system.h"

namespace {

std::uintptr_t g_nLastHandle = 0;  // the last handle given out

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

BOOL AfxQueueMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CMessagePump* pPump = Pump();
  if (!pPump)
    return FALSE;
  QCoreApplication::postEvent(pPump, new CPostedMessage(hWnd, message, wParam, lParam));
  return TRUE;
}

HWND NewWindowHandle() { return reinterpret_cast<HWND>(++g_nLastHandle); }

CWnd::CNativePtr MakeNativeWindow(QWidget* pWidget) { return CWnd::CNativePtr(new CNativeWindow(pWidget)); }

QWidget* WidgetOf(const CWnd& wnd) { return wnd.GetNative() ? wnd.GetNative()->m_pWidget : nullptr; }

void CWnd::CNativeDeleter::operator()(CNativeWindow* pNative) const {
  QWidget* pWidget = pNative->m_pWidget;
  delete pNative;
  pWidget->hide();
  // The widget may be inside one of its own event handlers right now (a
  // menu item that closes the frame); Qt deletes it once that is over.
  pWidget->setParent(nullptr);
  pWidget->deleteLater();
}

BOOL CWnd::ShowWindow(int nCmdShow) {
  QWidget* pWidget = WidgetOf(*this);
  if (!pWidget)
    return FALSE;
  BOOL bWasVisible = pWidget->isVisible();
  if (nCmdShow == SW_HIDE) {
    pWidget->hide();
    return bWasVisible;
  }
  if (nCmdShow == SW_SHOWNORMAL)
    pWidget->showNormal();
  else
    pWidget->show();
  // The active window is the one whose keyboard shortcuts work.
  if (pWidget->isWindow())
    pWidget->activateWindow();
  return bWasVisible;
}

void CWnd::UpdateWindow() {
  if (QWidget* pWidget = WidgetOf(*this); pWidget && pWidget->isVisible())
    pWidget->repaint();
}

void CWnd::Invalidate() {
  if (QWidget* pWidget = WidgetOf(*this))
    pWidget->update();
}

BOOL CWnd::IsWindowVisible() const {
  QWidget* pWidget = WidgetOf(*this);
  return pWidget && pWidget->isVisible();
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
  QWidget* pWidget = WidgetOf(*this);
  if (!pWidget)
    return FALSE;
  BOOL bWasDisabled = !pWidget->isEnabled();
  pWidget->setEnabled(bEnable != FALSE);
  return bWasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  QWidget* pWidget = WidgetOf(*this);
  return pWidget && pWidget->isEnabled();
}

// Qt reads "[*]" in a window title as the place of a modified mark; doubled,
// it shows as itself.
void CWnd::SetWindowText(const CString& strText) {
  if (QWidget* pWidget = WidgetOf(*this))
    pWidget->setWindowTitle(ToQString(strText).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

CSize CWnd::GetWindowSize() const {
  QWidget* pWidget = WidgetOf(*this);
  return pWidget ? CSize{pWidget->width(), pWidget->height()} : CSize{};
}

void CWnd::SetWindowSize(CSize size) {
  if (QWidget* pWidget = WidgetOf(*this))
    pWidget->resize(size.cx, size.cy);
}
