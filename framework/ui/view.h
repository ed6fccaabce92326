// CView and its kinds: the window that shows a document inside a frame.
//
// A view is a child of its frame and is connected to one document when it is
// created. The view keeps its document; the views connected to a document are
// listed here, on the window side, and when the last one of an auto-deleting
// document goes, the document is closed (CDocument::OnCloseDocument). CScrollView
// scrolls a fixed total size; CFormView shows a dialog template as that total
// size, laid out in the template's dialog units. The window of each kind is
// made by the window system (CreateNativeView).
#pragma once

#include <vector>

#include "framework/ui/wnd.h"

class CDocument;
struct CCreateContext;

class CView : public CWnd {
  KEM_DECLARE_RUNTIME_CLASS(CView)
  KEM_DECLARE_MESSAGE_MAP()

public:
  ~CView() override;

  // Creates the view window as a child of the frame and connects it to the
  // context's document. Returns FALSE, with no window, when refused.
  virtual BOOL Create(CWnd* pParentWnd, CCreateContext* pContext);

  CDocument* GetDocument() const { return m_pDocument; }
  // The views connected to the document, in the order they were connected.
  static std::vector<CView*> GetViewsOf(const CDocument& doc);

  // Called each time a document is shown in the view: when its frame is
  // first updated, and again when the template puts a new or opened document
  // in the same frame. CView's asks for the view to be repainted (Invalidate).
  virtual void OnInitialUpdate();

  // Routes a command: the view's own map, then its document's.
  BOOL OnCmdMsg(UINT nID, int nCode) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // WM_DESTROY: leaves the document (see Disconnect).
  void OnDestroy();
  // The pane commands: with a single pane there is nothing to move to.
  void OnNextPrevPane();
  // Views belong to their frame and delete themselves with their window.
  void PostNcDestroy() override;

protected:
  CView();
  // Has the window system make the native window that shows the view, as a
  // child of the parent window's, and attach it; FALSE when it cannot be
  // made or OnCreate refuses. CView's is a plain area.
  virtual BOOL CreateNativeView(CWnd* pParentWnd);

  CDocument* m_pDocument = nullptr;  // the document shown; not owned

private:
  // Leaves the document; the last view of an auto-deleting document closes it.
  void Disconnect();
};

class CScrollView : public CView {
  KEM_DECLARE_RUNTIME_CLASS(CScrollView)

public:
  // Resizes the parent frame so that the view's client area shrinks to the
  // total size; a direction that is already smaller stays as it is, so the
  // frame never grows.
  void ResizeParentToFit();

protected:
  CScrollView();
  // A scrolled area over the total size.
  BOOL CreateNativeView(CWnd* pParentWnd) override;

  CSize m_totalDev;  // the scrolled size in pixels
};

class CFormView : public CScrollView {
  KEM_DECLARE_RUNTIME_CLASS(CFormView)

protected:
  explicit CFormView(UINT nIDTemplate);
  // The template's controls on a scrolled area whose total size is the
  // template's; FALSE when the template is missing. A push button sends its
  // control number to the view as a command.
  BOOL CreateNativeView(CWnd* pParentWnd) override;

private:
  UINT m_nIDTemplate;  // the dialog template shown
};
