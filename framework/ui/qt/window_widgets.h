// The Qt widgets behind the framework's windows, for the Qt window system and
// for tests and tools that drive Qt pieces.
#pragma once

#include <vector>

class CFrameWnd;
class CWnd;
class QMenu;
class QWidget;

// The widget that shows the window; nullptr when there is no window.
QWidget* WidgetOf(const CWnd& wnd);
// The popups of the frame's menu bar, left to right (empty when there is no menu).
std::vector<QMenu*> MenuPopupsOf(const CFrameWnd& frame);
