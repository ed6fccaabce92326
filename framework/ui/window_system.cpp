#include "framework/ui/window_system.h"

#include "framework/ui/headless/headless_window_system.h"

namespace {

CWindowSystem* g_pWindowSystem = nullptr;  // the one this run started
CWindowSystem* g_pGiven = nullptr;         // the one a test or tool chose instead

}  // namespace

CWindowSystem& AfxStartWindowSystem(const char* pszProgram) {
  if (g_pGiven) {
    g_pGiven->Start(pszProgram);
    g_pWindowSystem = g_pGiven;
  } else {
    g_pWindowSystem = &AfxChooseWindowSystem(pszProgram);
  }
  return *g_pWindowSystem;
}

CWindowSystem& AfxWindowSystem() { return g_pWindowSystem ? *g_pWindowSystem : AfxHeadlessWindowSystem(); }

void AfxUseWindowSystem(CWindowSystem& windowSystem) { g_pGiven = &windowSystem; }
