// The window system on Qt 6 Widgets. Private to framework/ui/qt, and to the
// tests and tools that drive Qt's windows themselves.
//
// On Linux the program loads it as a module only when a display can be
// reached (framework/ui/posix/qt_module.h); the module's one entry,
// KemQtWindowSystem, gives this object. Qt starts on the platforms that can
// start here (platform.h); with a platform nobody sees (offscreen) it still
// runs, and HasDisplay tells.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/qt/message_presenter.h"
#include "framework/ui/window_system.h"

class QApplication;

class CQtWindowSystem : public CWindowSystem {
public:
  CQtWindowSystem();
  ~CQtWindowSystem() override;

  KEM_WINDOW_SYSTEM_OPERATIONS

private:
  std::unique_ptr<QApplication> m_pQtApp;         // Qt's application object while it runs
  CWindowedMessagePresenter m_windowedPresenter;  // the boxes of a display
};

// Qt's window system; one for the process.
CWindowSystem& AfxQtWindowSystem();

// The module's entry, looked up by name once the program has loaded it: the
// window system, or nullptr when the program's build is not the module's
// (pszBuild is the program's build identity, KEM_BUILD_ID).
extern "C" CWindowSystem* KemQtWindowSystem(const char* pszBuild);
