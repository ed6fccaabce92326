// The choice of the window system on Linux.
#include "framework/ui/headless/headless_window_system.h"
#include "framework/ui/posix/display_probe.h"
#include "framework/ui/posix/qt_module.h"
#include "framework/ui/window_system.h"

CWindowSystem& AfxChooseWindowSystem(const char* pszProgram) {
  // Qt only for a display that answers: a run without one loads nothing of
  // it, and QT_QPA_PLATFORM, which Qt alone reads, matters only then. The
  // probe's connection stays open until Qt has its own.
  if (CProbeConnection probe = AfxConnectToDisplay()) {
    if (CWindowSystem* pQt = AfxLoadQtWindowSystem()) {
      pQt->Start(pszProgram);
      // Qt may still find none of its platforms that shows windows here.
      if (pQt->HasDisplay())
        return *pQt;
      pQt->End();
    }
  }
  CWindowSystem& headless = AfxHeadlessWindowSystem();
  headless.Start(pszProgram);
  return headless;
}
