// The Qt side of a framework window: the widget that shows it. Private to
// framework/ui/qt and its tests.
#pragma once

#include "framework/ui/window_system.h"

class QWidget;

// A window's native part on Qt: its widget, owned while the window exists.
// Its end hides the widget and leaves its deletion to Qt's event loop, since
// the widget may be inside one of its own event handlers right now (a menu
// item that closes the frame).
class CQtWindow : public CNativeWindow {
public:
  explicit CQtWindow(QWidget* pWidget) : m_pWidget(pWidget) {}
  ~CQtWindow() override;
  CQtWindow(const CQtWindow&) = delete;
  CQtWindow& operator=(const CQtWindow&) = delete;

  KEM_NATIVE_WINDOW_OPERATIONS

  QWidget* Widget() const { return m_pWidget; }

private:
  QWidget* m_pWidget;  // the widget
};
