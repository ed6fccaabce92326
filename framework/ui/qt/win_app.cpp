// The application on Qt: Qt's application object, started on a platform that
// can start, and its event loop, which keeps to a watched display.
#include "framework/ui/win_app.h"

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/qt/dialog_template.h"
#include "framework/ui/qt/message_presenter.h"
#include "framework/ui/qt/platform.h"
#include "framework/ui/qt/translations.h"
#include "framework/ui/window_system.h"

namespace {

std::unique_ptr<QApplication> g_pQtApp;  // Qt's application object while the framework runs
CWindowedMessagePresenter g_windowedPresenter;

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

void AfxStartWindowSystem(const char* pszProgram) {
  AfxRouteQtMessages();
  AfxReadLibraryDefaultsQuietly();
  if (!g_pQtApp) {
    AfxChoosePlatform();
    // Qt sees only the program's name: the arguments are the program's, and
    // Qt would take some of them ("-style", "-platform") for itself. A Qt
    // that cannot start ends the process through the handler of its messages.
    static std::string programName = pszProgram;
    static char* qtArgv[] = {programName.data(), nullptr};
    static int qtArgc = 1;
    g_pQtApp = std::make_unique<QApplication>(qtArgc, qtArgv);
  }
  QApplication::setQuitOnLastWindowClosed(false);
  AfxWatchDisplay();
  RegisterDialogFontSubstitutes();
  InstallQtTranslations();
  AfxSetMessagePresenter(AfxHasDisplay() ? &g_windowedPresenter : nullptr);
}

int AfxStartupShowState() { return -1; }

std::vector<std::string> AfxProcessArguments(int argc, char* argv[]) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void AfxEndWindowSystem() {
  if (g_pQtApp) {
    // Widgets of destroyed windows wait for deletion on the event queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_pQtApp.reset();
  }
}

void AfxRunEventLoop(CWinApp& app) {
  if (!AfxIsDisplayWatched()) {
    if (!AfxIsQuitting())
      QApplication::exec();
  } else if (!AfxPumpEventsUntil(AfxIsQuitting)) {
    EndWithoutDisplay(app);
  }
}
