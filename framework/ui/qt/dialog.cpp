// Modal dialogs on Qt: a QDialog built from the template, run by the
// framework's modal loop.
#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <memory>

#include "framework/core/message_box.h"
#include "framework/ui/qt/dialog_template.h"
#include "framework/ui/qt/native_window.h"
#include "framework/ui/qt/platform.h"
#include "framework/ui/qt/qt_support.h"
#include "framework/ui/qt/qt_window_system.h"
#include "framework/ui/qt/window_widgets.h"

namespace {

// The widget of a running CDialog: Escape, the close box and Enter come back
// to the dialog object as its commands.
class CDialogWidget : public QDialog {
public:
  explicit CDialogWidget(CWnd* pOwner) : m_pOwner(pOwner) {}

  // Escape and the close box: the Cancel command, which decides.
  void reject() override { AfxCallWndProc(m_pOwner, WM_COMMAND, IDCANCEL, 0); }
  void accept() override { AfxCallWndProc(m_pOwner, WM_COMMAND, IDOK, 0); }

  // Ends the Qt side once the dialog object has ended.
  void Finish(int nResult) { QDialog::done(nResult); }

private:
  CWnd* m_pOwner;  // the dialog object; outlives the widget
};

// The top-left corner of a window's client area on the screen. A frame's menu
// bar is no part of its client area.
QPoint ClientOrigin(QWidget* pWidget) {
  QPoint origin(0, 0);
  if (auto* pFrame = qobject_cast<QMainWindow*>(pWidget))
    if (QWidget* pMenuBar = pFrame->menuWidget(); pMenuBar && !pMenuBar->isHidden())
      origin.setY(pMenuBar->geometry().bottom() + 1);
  return pWidget->mapToGlobal(origin);
}

// Places a dialog where its template puts it: the template's position, in
// dialog units, counts from the owner's client area (from the screen's corner
// without an owner), as dialog templates are placed. It is kept on the screen,
// so that no part of it is out of reach.
void PlaceDialog(QDialog* pDialog, const CDialogResource& dlg, QWidget* pOwner) {
  QSize offset = DialogUnitsToPixels(dlg, dlg.m_x, dlg.m_y);
  QScreen* pScreen = pOwner ? pOwner->screen() : QGuiApplication::primaryScreen();
  QRect available = pScreen ? pScreen->availableGeometry() : QRect();
  QPoint pos = (pOwner ? ClientOrigin(pOwner) : available.topLeft()) + QPoint(offset.width(), offset.height());
  if (!available.isEmpty()) {
    // The whole window, frame included, as far as the frame is known yet.
    pDialog->winId();
    QMargins frame = pDialog->windowHandle() ? pDialog->windowHandle()->frameMargins() : QMargins();
    QSize extent = pDialog->size().grownBy(frame);
    QPoint last = available.bottomRight() + QPoint(1, 1) - QPoint(extent.width(), extent.height());
    pos.setX(std::clamp(pos.x(), available.left(), std::max(available.left(), last.x())));
    pos.setY(std::clamp(pos.y(), available.top(), std::max(available.top(), last.y())));
  }
  // An explicit position also keeps Qt from centring the dialog over its owner.
  pDialog->move(pos);
}

}  // namespace

CModalEnd CQtWindowSystem::RunModalDialog(CWnd& dialog, const CDialogResource& dlg, CWnd* pOwner,
                                          const CWnd::CAttach& attach) {
  CWnd* pDialog = &dialog;
  auto* pWidget = new CDialogWidget(pDialog);
  pWidget->setFont(DialogFont(dlg));
  if (dlg.m_pszCaption)
    pWidget->setWindowTitle(Utf8ToQString(dlg.m_pszCaption));
  pWidget->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  pWidget->setFixedSize(DialogUnitsToPixels(dlg, dlg.m_cx, dlg.m_cy));
  CreateDialogControls(dlg, pWidget, [pDialog](int nID) {
    AfxCallWndProc(pDialog, WM_COMMAND, static_cast<WPARAM>(nID), 0);
  });
  if (!attach(AfxNewWindowHandle(), std::make_unique<CQtWindow>(pWidget)))
    return CModalEnd::NotMade;

  // The owner takes no input while the dialog runs.
  CModalOwner owner(pOwner);
  QWidget* pOwnerWidget = pOwner ? WidgetOf(*pOwner) : nullptr;
  if (pOwnerWidget && pOwner->IsWindowVisible()) {
    pWidget->winId();
    pOwnerWidget->winId();
    pWidget->windowHandle()->setTransientParent(pOwnerWidget->windowHandle());
  }
  PlaceDialog(pWidget, dlg, pOwnerWidget);
  pWidget->setFocus();
  return AfxRunModalDialog(pWidget) == QDialog::Accepted ? CModalEnd::Accepted : CModalEnd::Cancelled;
}

void CQtWindowSystem::EndModalDialog(CWnd& dialog, int nResult) {
  if (auto* pWidget = static_cast<CDialogWidget*>(WidgetOf(dialog)))
    pWidget->Finish(nResult == IDOK ? QDialog::Accepted : QDialog::Rejected);
}
