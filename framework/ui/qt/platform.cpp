#include "framework/ui/qt/platform.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/core/message_box.h"
#include "framework/core/messages.h"
#include "framework/ui/posix/display_probe.h"

namespace {

// The longest a platform may take to start on trial before it counts as
// unable to.
constexpr int kPlatformTrialMs = 5000;
// How often a wait with a watched display looks at the connection.
constexpr int kDisplayWatchMs = 10;

// What a person reads when Qt gives up: no resource may be loaded at that
// point, and no memory may be left.
constexpr const char* kWindowSystemFailed = MessageUtf8(MessageId::NoWindowSystem);

std::string Environment(const char* pszName) {
  const char* pszValue = std::getenv(pszName);
  return pszValue ? pszValue : "";
}

void RetryOnInterrupt(const std::function<int()>& call) {
  while (call() < 0 && errno == EINTR) {
  }
}

// Starts Qt on the platform in a child process and tells whether it came up
// with a screen. Other platforms (eglfs, linuxfb, ...) end the process when
// they cannot start, which the run itself must never risk.
bool StartsOnTrial(const std::string& entry) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return false;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    // The trial: whatever the platform prints or however it ends, it ends here.
    close(fds[0]);
    int nNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nNull >= 0) {
      dup2(nNull, STDOUT_FILENO);
      dup2(nNull, STDERR_FILENO);
    }
    setenv("QT_QPA_PLATFORM", entry.c_str(), 1);
    static char programName[] = "kem";
    static char* argv[] = {programName, nullptr};
    int argc = 1;
    QGuiApplication app(argc, argv);
    char answer = QGuiApplication::primaryScreen() ? 1 : 0;
    ssize_t written = write(fds[1], &answer, 1);
    _exit(written == 1 ? 0 : 1);
  }
  close(fds[1]);
  pollfd pfd{fds[0], POLLIN, 0};
  int nReady = 0;
  RetryOnInterrupt([&] { return nReady = poll(&pfd, 1, kPlatformTrialMs); });
  char answer = 0;
  bool bStarted = nReady > 0 && read(fds[0], &answer, 1) == 1 && answer == 1;
  close(fds[0]);
  if (nReady == 0)
    kill(pid, SIGKILL);
  RetryOnInterrupt([&] { return static_cast<int>(waitpid(pid, nullptr, 0)); });
  return bStarted;
}

// True when the platform (its name, and the entry with its options) can be
// handed to Qt: it starts, or it declines by itself so that Qt goes on to the
// next one, as X does when its server cannot be reached.
bool CanStart(const std::string& name, const std::string& entry) {
  if (name == "offscreen" || name == "minimal" || name == "xcb")
    return true;
  if (name.rfind("wayland", 0) == 0)
    return AfxWaylandAnswers();
  return StartsOnTrial(entry);
}

// The connection to the X server, watched through the library Qt's platform
// uses (looked up, so that the program needs no X library to run headless).
struct CDisplayWatch {
  void* pConnection = nullptr;                      // Qt's connection; nullptr: nothing is watched
  int (*pfnHasError)(void* pConnection) = nullptr;  // the library's own verdict on it
  int nFd = -1;                                     // its socket
  bool bLost = false;                               // the connection has broken
  int (*pfnPending)(void* pContext) = nullptr;      // whether Qt's event loop has anything to handle
};
CDisplayWatch g_watch;
bool g_bHasDisplay = false;  // the platform shows windows to a person

// Platforms whose windows no person sees.
bool IsHeadlessPlatform(const QString& name) {
  return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

// Qt also speaks to the X server through Xlib when it makes a window, and
// Xlib cannot go on once it finds the connection broken: it must not return.
// The server went away in the moment between the last look at the connection
// and the window: the run ends with one message and exit code 1.
int OnXlibConnectionBroken(void* /*pDisplay*/) {
  AfxWriteMessageLineUtf8(AfxGetAppTitle(), kWindowSystemFailed);
  _exit(1);
}

// Qt's own diagnostics are for Qt's developers; the user of a batch filter
// must never see them. A fatal one means Qt cannot go on and would abort.
void HandleQtMessage(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type != QtFatalMsg)
    return;
  AfxWriteMessageLineUtf8(AfxGetAppTitle(), kWindowSystemFailed);
  _exit(1);
}

}  // namespace

void AfxChoosePlatform() {
  assert(!QCoreApplication::instance());
  std::string requested = Environment("QT_QPA_PLATFORM");
  if (requested.empty() && !Environment("DISPLAY").empty())
    requested = "xcb";
  else if (requested.empty() && !Environment("WAYLAND_DISPLAY").empty())
    requested = "wayland;xcb";
  std::string chosen;
  std::size_t nStart = 0;
  while (nStart <= requested.size()) {
    std::size_t nEnd = std::min(requested.find(';', nStart), requested.size());
    std::string entry = requested.substr(nStart, nEnd - nStart);
    nStart = nEnd + 1;
    // An entry is a platform's name, then its options after ":".
    std::string name = entry.substr(0, entry.find(':'));
    for (char& ch : name)
      ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (!name.empty() && CanStart(name, entry))
      chosen += entry + ";";
  }
  chosen += "offscreen";
  setenv("QT_QPA_PLATFORM", chosen.c_str(), 1);
}

void AfxRouteQtMessages() { qInstallMessageHandler(HandleQtMessage); }

void AfxReadLibraryDefaultsQuietly() {
  // Loaded with Qt's graphical library; looked up, so that nothing more is loaded.
  void* pFontconfig = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD);
  auto pfnDefaultLanguages = pFontconfig ? reinterpret_cast<void* (*)()>(dlsym(pFontconfig, "FcGetDefaultLangs")) : nullptr;
  if (!pfnDefaultLanguages)
    return;
  std::fflush(stderr);
  int nSaved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  int nNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nSaved >= 0 && nNull >= 0 && dup2(nNull, STDERR_FILENO) == STDERR_FILENO) {
    pfnDefaultLanguages();  // the set stays the library's, for the life of the process
    dup2(nSaved, STDERR_FILENO);
  }
  if (nNull >= 0)
    close(nNull);
  if (nSaved >= 0)
    close(nSaved);
}

void AfxWatchDisplay() {
  assert(QCoreApplication::instance());
  g_bHasDisplay = !IsHeadlessPlatform(QGuiApplication::platformName());
  auto* pX11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!pX11 || !pX11->connection())
    return;
  // Already loaded by Qt's platform; kept open for as long as the process runs.
  void* pLibrary = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
  if (!pLibrary)
    return;
  auto pfnHasError = reinterpret_cast<int (*)(void*)>(dlsym(pLibrary, "xcb_connection_has_error"));
  auto pfnFd = reinterpret_cast<int (*)(void*)>(dlsym(pLibrary, "xcb_get_file_descriptor"));
  if (!pfnHasError || !pfnFd)
    return;
  g_watch.pConnection = pX11->connection();
  g_watch.pfnHasError = pfnHasError;
  g_watch.nFd = pfnFd(g_watch.pConnection);
  // Qt's loop on the main thread runs on the default context of GLib (unless
  // Qt was told not to use it), which can tell whether anything is waiting.
  if (QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib"))
    if (void* pGlib = dlopen("libglib-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD))
      g_watch.pfnPending = reinterpret_cast<int (*)(void*)>(dlsym(pGlib, "g_main_context_pending"));
  // Replaces the handler Qt's platform installed while it connected (Qt's
  // diagnostic, then exit).
  if (void* pXlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
    if (void* pSetHandler = dlsym(pXlib, "XSetIOErrorHandler"))
      reinterpret_cast<void* (*)(int (*)(void*))>(pSetHandler)(OnXlibConnectionBroken);
}

bool AfxIsDisplayWatched() { return g_watch.pConnection != nullptr; }

bool AfxQtHasDisplay() { return g_bHasDisplay && !AfxIsDisplayLost(); }

bool AfxIsDisplayLost() {
  if (g_watch.bLost || !g_watch.pConnection)
    return g_watch.bLost;
  // The library notices a closed socket only when it next reads it; the
  // socket itself tells at once.
  pollfd pfd{g_watch.nFd, POLLRDHUP, 0};
  bool bHungUp = poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
  g_watch.bLost = bHungUp || g_watch.pfnHasError(g_watch.pConnection) != 0;
  return g_watch.bLost;
}

bool AfxPumpEventsUntil(const std::function<bool()>& done) {
  assert(AfxIsDisplayWatched());
  while (!done()) {
    if (AfxIsDisplayLost())
      return false;
    // Qt must never wait for events itself, nor be entered without need: the
    // server could go away meanwhile, and Qt would end the process. It
    // handles what is waiting, and the waiting happens here, on the
    // connection's socket.
    if (!g_watch.pfnPending || g_watch.pfnPending(nullptr)) {
      if (AfxIsDisplayLost())
        return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      continue;
    }
    pollfd pfd{g_watch.nFd, POLLRDHUP, 0};
    poll(&pfd, 1, kDisplayWatchMs);
  }
  return true;
}

// ---- modal dialogs ----

int AfxRunModalDialog(QDialog* pDialog, bool* pbDisplayLost) {
  assert(pDialog && !pDialog->isVisible());
  QPointer<QDialog> pGuard(pDialog);
  pDialog->setWindowModality(Qt::ApplicationModal);
  if (AfxQtHasDisplay() && g_watch.pConnection) {
    pDialog->show();
    if (!AfxPumpEventsUntil([&] { return !pGuard || !pGuard->isVisible(); })) {
      if (pbDisplayLost)
        *pbDisplayLost = true;
      if (pGuard)
        pGuard->reject();
    }
  } else if (AfxQtHasDisplay()) {
    pDialog->show();
    QEventLoop loop;
    QObject::connect(pDialog, &QDialog::finished, &loop, &QEventLoop::quit);
    if (pDialog->isVisible())
      loop.exec(QEventLoop::DialogExec);
  } else if (AfxIsDisplayLost()) {
    // Nobody can answer, and Qt's events may not be handled any more.
    if (pbDisplayLost)
      *pbDisplayLost = true;
    pDialog->reject();
  } else {
    pDialog->show();
    // Nobody can answer: handle what is queued until nothing is left.
    QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance();
    while (pGuard && pGuard->isVisible()) {
      QCoreApplication::sendPostedEvents();
      if (!pDispatcher->processEvents(QEventLoop::AllEvents) && pGuard && pGuard->isVisible()) {
        // A second quiet pass confirms the queue is dry, not just between events.
        QCoreApplication::sendPostedEvents();
        if (!pDispatcher->processEvents(QEventLoop::AllEvents) && pGuard && pGuard->isVisible())
          pGuard->reject();
      }
    }
  }
  return pGuard ? pGuard->result() : QDialog::Rejected;
}
