// screenshot_about: saves a picture of Kem's About box as a PNG file.
//
// Usage: screenshot_about <file.png>
//
// Kem's own start-up never leaves a window up: it converts and ends. This
// tool takes that start-up's steps up to the batch run, opens the About box
// through its menu command and, once the box is on the screen, renders it
// into the file and closes it with its OK button. It needs a display
// (scripts/screenshots.sh gives it a virtual one); it runs in the window
// tests' shell, so the user's settings are never read or written.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "app/kem_app.h"
#include "framework/core/command_ids.h"
#include "framework/ui/frame_wnd.h"
#include "framework/ui/qt/qt_window_system.h"
#include "framework/ui/qt/window_widgets.h"
#include "framework/ui/win_app.h"
#include "res/kem_resources.h"
#include "support/ui_test_shell.h"

namespace {

constexpr int kPollMs = 50;        // how often the box is looked for
constexpr int kSettleTicks = 4;    // polls to wait once the box is exposed
constexpr int kGiveUpTicks = 200;  // ten seconds

// The menu item that carries the command, or nullptr.
QAction* FindMenuCommand(CFrameWnd* pFrame, UINT nID) {
  for (QMenu* pPopup : MenuPopupsOf(*pFrame)) {
    // As when the popup opens: its items' enabled states are brought up to date.
    Q_EMIT pPopup->aboutToShow();
    for (QAction* pAction : pPopup->actions())
      if (!pAction->isSeparator() && pAction->data().toUInt() == nID)
        return pAction;
  }
  return nullptr;
}

// Waits for the modal box to be exposed and drawn, saves it and presses its
// OK button; without a box in time, leaves the modal loop alone and fails.
class CAboutGrabber {
public:
  explicit CAboutGrabber(QString path) : m_path(std::move(path)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start(kPollMs);
  }

  bool Saved() const { return m_bSaved; }
  bool Seen() const { return m_bSeen; }

private:
  void Poll() {
    ++m_nTicks;
    auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    bool bExposed = pDialog && pDialog->isVisible() && pDialog->windowHandle() && pDialog->windowHandle()->isExposed();
    if (!bExposed) {
      if (m_nTicks > kGiveUpTicks) {
        std::fprintf(stderr, "screenshot_about: the About box did not show up\n");
        m_timer.stop();
        if (pDialog)
          pDialog->reject();
      }
      return;
    }
    m_bSeen = true;
    if (++m_nExposedTicks < kSettleTicks)
      return;
    m_timer.stop();
    m_bSaved = pDialog->grab().save(m_path, "PNG");
    if (!m_bSaved)
      std::fprintf(stderr, "screenshot_about: cannot write %s\n", m_path.toLocal8Bit().constData());
    if (auto* pOk = pDialog->findChild<QPushButton*>())
      pOk->click();
    else
      pDialog->accept();
  }

  QString m_path;
  QTimer m_timer;
  int m_nTicks = 0;
  int m_nExposedTicks = 0;
  bool m_bSeen = false;
  bool m_bSaved = false;
};

// Starts the application as CKemApp::InitInstance does, up to the batch
// run; the main window is left shown.
CFrameWnd* StartApplication() {
  theApp.RegisterServices();
  if (!theApp.ProcessCommandLine())
    return nullptr;
  return static_cast<CFrameWnd*>(AfxGetMainWnd());
}

int Run(const QString& path) {
  if (!AfxHasDisplay()) {
    std::fprintf(stderr, "screenshot_about: no display (set DISPLAY)\n");
    return 2;
  }
  CFrameWnd* pFrame = StartApplication();
  if (!pFrame) {
    std::fprintf(stderr, "screenshot_about: the application did not start\n");
    return 1;
  }
  QAction* pAbout = FindMenuCommand(pFrame, ID_APP_ABOUT);
  if (!pAbout) {
    std::fprintf(stderr, "screenshot_about: no About command in the menu\n");
    return 1;
  }
  CAboutGrabber grabber(path);
  // Returns when the box is closed: the grabber runs inside its modal loop.
  pAbout->trigger();
  if (!grabber.Seen())
    return 1;
  return grabber.Saved() ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <file.png>\n", argc > 0 ? argv[0] : "screenshot_about");
    return 2;
  }
  std::string path = std::filesystem::absolute(argv[1]).string();

  // The application sees no arguments: the file name is the tool's.
  // Qt's window system on the session's display, linked into the tool.
  UiTestShell shell(argv[0], KemResources(), AfxQtWindowSystem());
  if (!shell.Started()) {
    std::perror("screenshot_about: mkdtemp");
    return 2;
  }
  int nResult = Run(QString::fromLocal8Bit(path.c_str()));
  if (CWnd* pMainWnd = AfxGetMainWnd())
    pMainWnd->SendMessage(WM_CLOSE);
  return nResult;
}
