// The Qt side of a framework window: the widget that shows it. Private to
// framework/ui/qt and its tests.
#pragma once

#include "framework/ui/wnd.h"

class QWidget;

class CNativeWindow {
public:
  explicit CNativeWindow(QWidget* pWidget) : m_pWidget(pWidget) {}

  QWidget* m_pWidget;  // the widget; owned while the window exists, then deleted once Qt is done with its events
};

// The native part for a new widget, which becomes the window's.
CWnd::CNativePtr MakeNativeWindow(QWidget* pWidget);
// A handle no window had before: handles count up and are never reused.
HWND NewWindowHandle();
