#include "framework/ui/dialog.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>

#include <algorithm>

#include "framework/core/message_box.h"
#include "framework/ui/dialog_template.h"
#include "framework/ui/qt_support.h"
#include "framework/ui/resources.h"

KEM_IMPLEMENT_RUNTIME_CLASS(CDialog, CWnd)

namespace {

// The widget of a running CDialog: Escape, the close box and Enter come back
// to the dialog object as its commands.
class CDialogWidget : public QDialog {
public:
  explicit CDialogWidget(CDialog* pOwner) : m_pOwner(pOwner) {}

  // Escape and the close box: the Cancel command, which decides.
  void reject() override { AfxCallWndProc(m_pOwner, WM_COMMAND, IDCANCEL, 0); }
  void accept() override { AfxCallWndProc(m_pOwner, WM_COMMAND, IDOK, 0); }

  // Ends the Qt side once the dialog object has ended.
  void Finish(int nResult) { QDialog::done(nResult); }

private:
  CDialog* m_pOwner;  // the dialog object; outlives the widget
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

KEM_BEGIN_MESSAGE_MAP(CDialog, CWnd)
  OnCommandEntry(IDOK, &CDialog::OnOK),
  OnCommandEntry(IDCANCEL, &CDialog::OnCancel),
KEM_END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

INT_PTR CDialog::DoModal() {
  const CDialogResource* pTemplate = AfxFindDialog(m_nIDTemplate);
  if (!pTemplate)
    return -1;

  auto* pWidget = new CDialogWidget(this);
  pWidget->setFont(DialogFont(*pTemplate));
  if (pTemplate->m_pszCaption)
    pWidget->setWindowTitle(Utf8ToQString(pTemplate->m_pszCaption));
  pWidget->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  pWidget->setFixedSize(DialogUnitsToPixels(*pTemplate, pTemplate->m_cx, pTemplate->m_cy));
  CreateDialogControls(*pTemplate, pWidget, [this](int nID) {
    AfxCallWndProc(this, WM_COMMAND, static_cast<WPARAM>(nID), 0);
  });

  CCreateStruct cs;
  m_nModalResult = -1;
  m_pDialog = pWidget;
  if (!AttachWidget(pWidget, cs, nullptr)) {
    m_pDialog = nullptr;
    return -1;
  }

  // The owner takes no input while the dialog runs.
  CWnd* pOwner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  HWND hOwner = pOwner ? pOwner->m_hWnd : nullptr;
  BOOL bOwnerWasDisabled = pOwner ? pOwner->EnableWindow(FALSE) : FALSE;
  if (pOwner && pOwner->GetWidget() && pOwner->IsWindowVisible()) {
    pWidget->winId();
    pOwner->GetWidget()->winId();
    pWidget->windowHandle()->setTransientParent(pOwner->GetWidget()->windowHandle());
  }
  PlaceDialog(pWidget, *pTemplate, pOwner ? pOwner->GetWidget() : nullptr);

  pWidget->setFocus();
  int nResult = AfxRunModalDialog(pWidget);
  // Without a display a dialog left open is cancelled, as by Escape.
  if (m_nModalResult == -1)
    m_nModalResult = nResult == QDialog::Accepted ? IDOK : IDCANCEL;

  // The owner may have gone while the dialog ran; its handle tells.
  if (CWnd* pStillOwner = CWnd::FromHandle(hOwner); pStillOwner && !bOwnerWasDisabled)
    pStillOwner->EnableWindow(TRUE);
  m_pDialog = nullptr;
  DestroyWindow();
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  if (m_pDialog)
    static_cast<CDialogWidget*>(m_pDialog)->Finish(nResult == IDOK ? QDialog::Accepted : QDialog::Rejected);
}

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
