/*
 * Shows a dialog-template form and fits the frame around it.
 */
#include "app/kem_view.h"

#include "framework/ui/frame_wnd.h"
#include "res/resource.h"

KEM_IMPLEMENT_DYNCREATE(CKemView, CFormView)

CKemView::CKemView() : CFormView(IDD_KEM_FORM) {}

void CKemView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  // The fit works from current sizes, so the layout comes first.
  GetParentFrame()->RecalcLayout();
  ResizeParentToFit();
}
