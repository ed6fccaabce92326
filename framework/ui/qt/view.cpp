// The views on Qt: a plain widget, a scroll area, and a scroll area holding
// the controls of a dialog template.
#include <QFrame>
#include <QScrollArea>
#include <QWidget>

#include <memory>

#include "framework/ui/qt/dialog_template.h"
#include "framework/ui/qt/native_window.h"
#include "framework/ui/qt/qt_window_system.h"
#include "framework/ui/qt/window_widgets.h"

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

BOOL CQtWindowSystem::CreateView(CWnd& /*view*/, CWnd* pParentWnd, const CWnd::CAttach& attach) {
  return attach(AfxNewWindowHandle(), std::make_unique<CQtWindow>(new QWidget(ParentWidget(pParentWnd))));
}

BOOL CQtWindowSystem::CreateScrollView(CWnd& /*view*/, CWnd* pParentWnd, CSize total, const CWnd::CAttach& attach) {
  return attach(AfxNewWindowHandle(), std::make_unique<CQtWindow>(NewScrollArea(ParentWidget(pParentWnd), total)));
}

BOOL CQtWindowSystem::CreateFormView(CWnd& view, CWnd* pParentWnd, const CDialogResource& dlg, CSize& rTotal,
                                     const CWnd::CAttach& attach) {
  // The form scrolls over the template's size.
  QSize size = DialogUnitsToPixels(dlg, dlg.m_cx, dlg.m_cy);
  rTotal = {size.width(), size.height()};
  QScrollArea* pArea = NewScrollArea(ParentWidget(pParentWnd), rTotal);
  QWidget* pForm = pArea->widget();
  pForm->setFont(DialogFont(dlg));
  CWnd* pView = &view;
  CreateDialogControls(dlg, pForm, [pView](int nID) { AfxCallWndProc(pView, WM_COMMAND, static_cast<WPARAM>(nID), 0); });
  return attach(AfxNewWindowHandle(), std::make_unique<CQtWindow>(pArea));
}
