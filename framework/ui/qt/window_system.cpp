// The window system on Qt: Qt's application object, started on a platform
// that can start, and its event loop, which keeps to a watched display.
#include "framework/ui/qt/qt_window_system.h"

#include <QApplication>

#include <cstring>
#include <string>
#include <vector>

#include "framework/ui/qt/dialog_template.h"
#include "framework/ui/qt/platform.h"
#include "framework/ui/qt/translations.h"
#include "framework/ui/win_app.h"

namespace {

// The display has gone while the application ran: Qt may handle no event of
// its any more, so what is queued (the batch run's close request) is
// delivered directly; a window still open is closed as at the end of a
// session; then the loop is over.
void EndWithoutDisplay(CWinApp& app) {
  QCoreApplication::sendPostedEvents();
  if (CWnd* pMainWnd = app.GetMainWnd(); !AfxIsQuitting() && pMainWnd) {
    pMainWnd->SendMessage(WM_CLOSE);
    QCoreApplication::sendPostedEvents();
  }
  if (!AfxIsQuitting()) {
    AfxPostQuitMessage(0);
    QCoreApplication::sendPostedEvents();
  }
}

}  // namespace

CQtWindowSystem::CQtWindowSystem() = default;

CQtWindowSystem::~CQtWindowSystem() = default;

void CQtWindowSystem::Start(const char* pszProgram) {
  AfxRouteQtMessages();
  AfxReadLibraryDefaultsQuietly();
  if (!m_pQtApp) {
    AfxChoosePlatform();
    // Qt sees only the program's name: the arguments are the program's, and
    // Qt would take some of them ("-style", "-platform") for itself. A Qt
    // that cannot start ends the process through the handler of its messages.
    static std::string programName = pszProgram;
    static char* qtArgv[] = {programName.data(), nullptr};
    static int qtArgc = 1;
    m_pQtApp = std::make_unique<QApplication>(qtArgc, qtArgv);
  }
  QApplication::setQuitOnLastWindowClosed(false);
  AfxWatchDisplay();
  RegisterDialogFontSubstitutes();
  InstallQtTranslations();
}

void CQtWindowSystem::End() {
  if (m_pQtApp) {
    // Widgets of destroyed windows wait for deletion on the event queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_pQtApp.reset();
  }
}

BOOL CQtWindowSystem::HasDisplay() { return AfxQtHasDisplay(); }

// Qt is not told how the process was asked to show its first window.
int CQtWindowSystem::GetStartupShowState() { return -1; }

std::vector<std::string> CQtWindowSystem::GetProcessArguments(int argc, char* argv[]) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

CMessagePresenter* CQtWindowSystem::GetMessagePresenter() { return HasDisplay() ? &m_windowedPresenter : nullptr; }

void CQtWindowSystem::RunEventLoop(CWinApp& app) {
  if (!AfxIsDisplayWatched()) {
    if (!AfxIsQuitting())
      QApplication::exec();
  } else if (!AfxPumpEventsUntil(AfxIsQuitting)) {
    EndWithoutDisplay(app);
  }
}

CWindowSystem& AfxQtWindowSystem() {
  static CQtWindowSystem system;
  return system;
}

extern "C" CWindowSystem* KemQtWindowSystem(const char* pszBuild) {
  // The module shares the program's classes: only the program it was built
  // with may use it.
  if (!pszBuild || std::strcmp(pszBuild, KEM_BUILD_ID) != 0)
    return nullptr;
  return &AfxQtWindowSystem();
}
