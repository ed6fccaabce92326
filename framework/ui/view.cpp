/*
 * Ties view windows to the documents they show and sizes them within their frames. Create has the
 * overridable CreateNativeView make the window first, then records the document in the view and
 * the view in one process-wide list. Commands go through the window's own handling before they
 * reach the document. WM_DESTROY and the destructor both end in Disconnect, which takes the view
 * off the list and may close the document.
 */
#include "framework/ui/view.h"

#include <algorithm>
#include <utility>

#include "framework/core/command_ids.h"
#include "framework/core/document.h"
#include "framework/ui/frame_wnd.h"
#include "framework/ui/resources.h"
#include "framework/ui/window_system.h"

KEM_IMPLEMENT_RUNTIME_CLASS(CView, CWnd)
KEM_IMPLEMENT_RUNTIME_CLASS(CScrollView, CView)
KEM_IMPLEMENT_RUNTIME_CLASS(CFormView, CScrollView)

// ---- CView ----

KEM_BEGIN_MESSAGE_MAP(CView, CWnd)
  OnMessageEntry(WM_DESTROY, &CView::OnDestroy),
  OnCommandEntry(ID_NEXT_PANE, &CView::OnNextPrevPane),
  OnCommandEntry(ID_PREV_PANE, &CView::OnNextPrevPane),
KEM_END_MESSAGE_MAP()

namespace {

// Every view connected to a document, in the order they were connected.
std::vector<CView*>& ConnectedViews() {
  static std::vector<CView*> views;
  return views;
}

}  // namespace

CView::CView() = default;

CView::~CView() {
  // A view deleted without its window being destroyed still leaves its document.
  Disconnect();
}

// The result is a copy, so views that connect or leave later do not disturb a loop over it; a
// pointer in it still dangles once its view is deleted.
std::vector<CView*> CView::GetViewsOf(const CDocument& doc) {
  std::vector<CView*> views;
  for (CView* pView : ConnectedViews())
    if (pView->m_pDocument == &doc)
      views.push_back(pView);
  return views;
}

void CView::Disconnect() {
  // Clearing the pointer first makes a second call do nothing: the destructor runs after OnDestroy
  // has already disconnected, and the document must not be closed twice.
  CDocument* pDocument = std::exchange(m_pDocument, nullptr);
  if (!pDocument)
    return;
  // The view must be off the list before the count below, or the last view would still find itself
  // there and the document would never close.
  std::erase(ConnectedViews(), this);
  if (pDocument->m_bAutoDelete && GetViewsOf(*pDocument).empty())
    pDocument->OnCloseDocument();
}

BOOL CView::Create(CWnd* pParentWnd, CCreateContext* pContext) {
  if (!CreateNativeView(pParentWnd))
    return FALSE;
  // Connected once the window exists, so that a refused view never joins a document.
  if (pContext && pContext->m_pCurrentDoc) {
    m_pDocument = pContext->m_pCurrentDoc;
    ConnectedViews().push_back(this);
  }
  return TRUE;
}

BOOL CView::CreateNativeView(CWnd* pParentWnd) {
  CCreateStruct cs;
  return AfxWindowSystem().CreateView(*this, pParentWnd, Attacher(cs, pParentWnd));
}

void CView::OnInitialUpdate() { Invalidate(); }

BOOL CView::OnCmdMsg(UINT nID, int nCode) {
  if (CWnd::OnCmdMsg(nID, nCode))
    return TRUE;
  // After Disconnect the pointer is null, so an unhandled command ends here as not handled.
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode);
}

LRESULT CView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITIALUPDATE) {
    OnInitialUpdate();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CView::OnDestroy() { Disconnect(); }

void CView::OnNextPrevPane() {}

void CView::PostNcDestroy() { delete this; }

// ---- CScrollView ----

CScrollView::CScrollView() = default;

BOOL CScrollView::CreateNativeView(CWnd* pParentWnd) {
  CCreateStruct cs;
  return AfxWindowSystem().CreateScrollView(*this, pParentWnd, m_totalDev, Attacher(cs, pParentWnd));
}

void CScrollView::ResizeParentToFit() {
  CFrameWnd* pFrame = GetParentFrame();
  if (!pFrame || !m_hWnd)
    return;
  pFrame->RecalcLayout();
  // The client area as if there were no scroll bars: the area's own size.
  CSize current = GetWindowSize();
  CSize wanted = {std::min(m_totalDev.cx, current.cx), std::min(m_totalDev.cy, current.cy)};
  CSize frame = pFrame->GetWindowSize();
  // The frame changes by the view's difference, which keeps its borders and menu: with a total of
  // 400 x 900, a view of 600 x 500 and a frame of 620 x 560, wanted is 400 x 500 and the frame
  // becomes 420 x 560.
  pFrame->SetWindowSize({frame.cx + wanted.cx - current.cx, frame.cy + wanted.cy - current.cy});
  pFrame->RecalcLayout();
}

// ---- CFormView ----

CFormView::CFormView(UINT nIDTemplate) : m_nIDTemplate(nIDTemplate) {}

BOOL CFormView::CreateNativeView(CWnd* pParentWnd) {
  const CDialogResource* pTemplate = AfxFindDialog(m_nIDTemplate);
  if (!pTemplate)
    return FALSE;
  CCreateStruct cs;
  return AfxWindowSystem().CreateFormView(*this, pParentWnd, *pTemplate, m_totalDev, Attacher(cs, pParentWnd));
}
