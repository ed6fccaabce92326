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

#include <vector>

#include "framework/ui/wnd.h"

class CDocument;
class CNativeFrame;
class CView;

// What a frame needs to make its view: handed to LoadFrame and on to OnCreate.
struct CCreateContext {
  const CRuntimeClass* m_pNewViewClass = nullptr;  // the class of the view to make
  CDocument* m_pCurrentDoc = nullptr;              // the document the view shows
};

// An item of a popup as the menu shows it.
struct CMenuItem {
  CString m_strText;    // code page 932: "&" marks the access key, "\t" comes before the shortcut's text; empty for a separator
  UINT m_nID = 0;       // the command it sends; 0 for a separator
  BOOL m_bEnabled = FALSE;  // it can be chosen
  friend bool operator==(const CMenuItem&, const CMenuItem&) = default;
};

// A popup of the menu bar.
struct CMenuPopup {
  CString m_strTitle;              // code page 932, with its access key
  std::vector<CMenuItem> m_items;  // from the top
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
  // Shows the frame (nCmdShow -1: as it was, or normally when hidden) and,
  // when it is visible, puts it on top as the active window.
  void ActivateFrame(int nCmdShow = -1);
  // Lays the client area out again at once; the view fills it.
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
  // The menu bar of the frame's resource number, left to right, each popup
  // with its items as the resource states them; empty when the program has
  // no such menu. The window system shows it; before a popup opens, it shows
  // the items GetPopupItems gives instead, exactly those.
  std::vector<CMenuPopup> GetMenuBar() const;
  // The items popup nPopup (from the left) shows as it opens: the resource's,
  // each enabled only when some target on the route serves its command, and
  // the recent files in place of their place holder, newest first ("&1 " and
  // the display name, whose "&"s are doubled, each enabled). While the list
  // is empty the place holder shows its own text, disabled; when the
  // application keeps no list, it stays as the resource states it. Empty for
  // a popup the menu does not have.
  std::vector<CMenuItem> GetPopupItems(int nPopup);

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
  UINT m_nIDResource = 0;  // the number of the frame's title, menu, accelerators and icon

private:
  // The native part's frame operations; nullptr when there is no window.
  CNativeFrame* NativeFrame() const;

  CView* m_pViewActive = nullptr;  // the view commands go to first; not owned
};
