// The views on Qt: a plain widget, a scroll area, and a scroll area holding
// the controls of a dialog template.
#include "framework/ui/view.h"

#include <QFrame>
#include <QScrollArea>
#include <QWidget>

#include "framework/ui/qt/dialog_template.h"
#include "framework/ui/qt/native_window.h"
#include "framework/ui/qt/window_widgets.h"
#include "framework/ui/resources.h"
#include "framework/ui/window_system.h"

namespace {

QWidget* ParentWidget(CWnd* pParentWnd) { return pParentWnd ? WidgetOf(*pParentWnd) : nullptr; }

// A scroll area over content of the total size.
QScrollArea* NewScrollArea(QWidget* pParent, CSize total) {
  auto* pArea = new QScrollArea(pParent);
  // No border of its own: the area's size is the client area the frame gives it.
  pArea->setFrameShape(QFrame::NoFrame);
  pArea->setWidgetResizable(false);
  auto* pContent = new QWidget;
  pContent->setFixedSize(total.cx, total.cy);
  pArea->setWidget(pContent);
  return pArea;
}

}  // namespace

BOOL CView::CreateNativeView(CWnd* pParentWnd) {
  CCreateStruct cs;
  return AttachNative(NewWindowHandle(), MakeNativeWindow(new QWidget(ParentWidget(pParentWnd))), cs, pParentWnd);
}

BOOL CScrollView::CreateNativeView(CWnd* pParentWnd) {
  CCreateStruct cs;
  QScrollArea* pArea = NewScrollArea(ParentWidget(pParentWnd), m_totalDev);
  return AttachNative(NewWindowHandle(), MakeNativeWindow(pArea), cs, pParentWnd);
}

BOOL CFormView::CreateNativeView(CWnd* pParentWnd) {
  const CDialogResource* pTemplate = AfxFindDialog(m_nIDTemplate);
  if (!pTemplate)
    return FALSE;
  // The form scrolls over the template's size.
  QSize size = DialogUnitsToPixels(*pTemplate, pTemplate->m_cx, pTemplate->m_cy);
  m_totalDev = {size.width(), size.height()};
  QScrollArea* pArea = NewScrollArea(ParentWidget(pParentWnd), m_totalDev);
  QWidget* pForm = pArea->widget();
  pForm->setFont(DialogFont(*pTemplate));
  CreateDialogControls(*pTemplate, pForm, [this](int nID) { AfxCallWndProc(this, WM_COMMAND, static_cast<WPARAM>(nID), 0); });
  CCreateStruct cs;
  return AttachNative(NewWindowHandle(), MakeNativeWindow(pArea), cs, pParentWnd);
}
