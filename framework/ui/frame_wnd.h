// CFrameWnd: a top-level window with a caption, a menu bar, accelerators and
// an icon, whose client area is one view of a document.
//
// LoadFrame builds the frame from one resource number: the caption's title
// is sub-string 0 of that string, and the menu, accelerator table and icon
// carry the same number. Commands from the menu and the accelerators are
// routed to the active view (and through it to its document), then to the
// frame, then to the application. A menu item is enabled only when some
// target on that route serves its command; an accelerator whose command is
// not enabled does nothing.
#pragma once

#include "framework/ui/wnd.h"

class CDocument;
class CView;
class QMenu;

// What a frame needs to make its view: handed to LoadFrame and on to OnCreate.
struct CCreateContext {
  const CRuntimeClass* m_pNewViewClass = nullptr;  // the class of the view to make
  CDocument* m_pCurrentDoc = nullptr;              // the document the view shows
};

class CFrameWnd : public CWnd {
  KEM_DECLARE_RUNTIME_CLASS(CFrameWnd)
  KEM_DECLARE_MESSAGE_MAP()

public:
  // Creates the top-level frame window from resource nIDResource (title,
  // menu, accelerators, icon), three quarters of the screen each way; makes
  // the view pContext names. Returns FALSE, with no window, when the view
  // cannot be made.
  BOOL LoadFrame(UINT nIDResource, CCreateContext* pContext);

  // Sends the views their initial update, shows the frame (the main window,
  // the first time, with the application's start-up show state) and brings
  // the caption up to date.
  void InitialUpdateFrame();
  // Shows the frame (nCmdShow -1: as it was, or normally when hidden).
  void ActivateFrame(int nCmdShow = -1);
  // Lays the client area out again; the view fills it.
  void RecalcLayout();
  // Sets the caption: the active document's title, " - " and the frame's
  // title; without a document, the frame's title alone.
  void OnUpdateFrameTitle();

  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* pViewNew);
  CDocument* GetActiveDocument() const;

  // Routes a command: active view (and its document), frame, application.
  BOOL OnCmdMsg(UINT nID, int nCode) override;
  // TRUE when the command can run now (what its menu item would show).
  BOOL IsCommandEnabled(UINT nID);
  // Carries out the command of an accelerator when it is enabled; returns
  // whether it was carried out.
  BOOL OnAccelerator(UINT nID);
  // Updates the items of a popup before it opens: enabled states, and the
  // recent files in place of their place holder.
  void OnInitMenuPopup(QMenu* pPopup);
  // The popups of the menu bar, left to right (empty when there is no menu).
  std::vector<QMenu*> GetMenuPopups() const;

  // WM_CREATE: makes the view from the creation context. Returns 0, or -1
  // when the view cannot be made.
  int OnCreate(CCreateStruct* lpCreateStruct);
  // WM_CLOSE: settles the document, then destroys the frame; closing the main
  // window closes every document and ends the application.
  void OnClose();
  // WM_DESTROY: forgets the active view.
  void OnDestroy();
  void PostNcDestroy() override;

protected:
  // Makes the client area: the view of the context.
  BOOL OnCreateClient(CCreateContext* pContext);
  CView* CreateView(CCreateContext* pContext);

  CString m_strTitle;  // the frame's own title: sub-string 0 of the resource string

private:
  void LoadMenu(UINT nIDResource);
  void LoadAccelTable(UINT nIDResource);
  void LoadIcon(UINT nIDResource);

  CView* m_pViewActive = nullptr;  // the view commands go to first; not owned
};
