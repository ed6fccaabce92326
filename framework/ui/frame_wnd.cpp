/*
 * Carries a top-level frame window from creation to its own deletion and steers commands through
 * it. LoadFrame hands the creation context to the window system; it comes back in OnCreate, which
 * makes the view and lays it out. InitialUpdateFrame belongs after that, since it looks for the
 * views among the frame's children. Menu state, accelerators and commands all go through OnCmdMsg,
 * starting at the active view. Both menu methods look up the resource number that LoadFrame
 * stored.
 */
#include "framework/ui/frame_wnd.h"

#include <memory>
#include <string>
#include <utility>

#include "framework/core/command_ids.h"
#include "framework/core/document.h"
#include "framework/core/path_name.h"
#include "framework/core/text_codec.h"
#include "framework/ui/resources.h"
#include "framework/ui/view.h"
#include "framework/ui/win_app.h"
#include "framework/ui/window_system.h"

KEM_IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

namespace {

// "&" in a file name is not an access key.
CString EscapeAccessKeys(const CString& strText) {
  CString strEscaped;
  // Going byte by byte is sound in code page 932: a trail byte is 0x40 or above, so 0x26 ("&") is
  // never half of a character.
  for (char ch : strText.View())
    strEscaped += ch == '&' ? std::string_view("&&") : std::string_view(&ch, 1);
  return strEscaped;
}

bool IsRecentFileCommand(UINT nID) { return nID >= ID_FILE_MRU_FILE1 && nID <= ID_FILE_MRU_LAST; }

// A menu item as its resource states it.
CMenuItem ItemOf(const CMenuItemResource& item) {
  // The flag wins over any text or number in the resource. The default item has command 0, which
  // GetPopupItems relies on to leave separators unprobed.
  if (item.m_nFlags & MF_SEPARATOR)
    return {};
  return {TextFromUtf8(item.m_pszText ? item.m_pszText : ""), item.m_nID, (item.m_nFlags & MF_GRAYED) ? FALSE : TRUE};
}

}  // namespace

KEM_BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  OnCreateEntry(&CFrameWnd::OnCreate),
  OnMessageEntry(WM_CLOSE, &CFrameWnd::OnClose),
  OnMessageEntry(WM_DESTROY, &CFrameWnd::OnDestroy),
KEM_END_MESSAGE_MAP()

BOOL CFrameWnd::LoadFrame(UINT nIDResource, CCreateContext* pContext) {
  m_nIDResource = nIDResource;
  CString strFullString;
  if (AfxLoadString(nIDResource, strFullString))
    AfxExtractSubString(m_strTitle, strFullString, 0);

  CCreateStruct cs;
  // OnCreate casts this pointer back to CCreateContext, so nothing else may be passed here; null
  // is allowed and gives a frame without a view.
  cs.lpCreateParams = pContext;
  if (!AfxWindowSystem().CreateFrame(*this, m_strTitle, Attacher(cs, nullptr)))
    return FALSE;
  CNativeFrame* pNative = NativeFrame();
  pNative->ShowMenu(GetMenuBar());
  pNative->LoadAccelTable(nIDResource);
  pNative->LoadIcon(nIDResource);
  return TRUE;
}

CNativeFrame* CFrameWnd::NativeFrame() const { return GetNative() ? GetNative()->Frame() : nullptr; }

void CFrameWnd::RecalcLayout() {
  if (CNativeFrame* pNative = NativeFrame())
    pNative->RecalcLayout();
}

int CFrameWnd::OnCreate(CCreateStruct* lpCreateStruct) {
  auto* pContext = static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams);
  if (!OnCreateClient(pContext))
    return -1;
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(CCreateContext* pContext) {
  if (pContext && pContext->m_pNewViewClass)
    return CreateView(pContext) != nullptr;
  return TRUE;
}

CView* CFrameWnd::CreateView(CCreateContext* pContext) {
  std::unique_ptr<CView> pView = AfxCreateObject<CView>(pContext->m_pNewViewClass);
  // A view that never got its window is deleted here, not by PostNcDestroy.
  if (!pView || !pView->Create(this, pContext))
    return nullptr;
  // Placing comes after Create because the native frame finds the view by its window handle.
  NativeFrame()->PlaceView(*pView);
  // From here the view deletes itself when its window is destroyed.
  return pView.release();
}

void CFrameWnd::SetActiveView(CView* pViewNew) { m_pViewActive = pViewNew; }

CDocument* CFrameWnd::GetActiveDocument() const { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::InitialUpdateFrame() {
  std::vector<CView*> views;
  for (CWnd* pChild : GetChildren())
    if (pChild->IsKindOf(KEM_RUNTIME_CLASS(CView)))
      views.push_back(static_cast<CView*>(pChild));
  // An active view set earlier is kept. The choice is made before the updates go out, so a view's
  // WM_INITIALUPDATE handler already finds an active view.
  if (!GetActiveView() && !views.empty())
    SetActiveView(views.front());
  for (CView* pView : views)
    pView->SendMessage(WM_INITIALUPDATE);
  // The start-up show state applies to the main window's first showing only.
  CWinApp* pApp = AfxGetApp();
  ActivateFrame(pApp ? pApp->TakeStartupShowState(*this) : -1);
  OnUpdateFrameTitle();
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
  if (nCmdShow == -1)
    nCmdShow = IsWindowVisible() ? SW_SHOW : SW_SHOWNORMAL;
  ShowWindow(nCmdShow);
  // Asked again after ShowWindow, because nCmdShow may have been SW_HIDE.
  if (IsWindowVisible())
    NativeFrame()->BringToTop();
}

void CFrameWnd::OnUpdateFrameTitle() {
  CDocument* pDocument = GetActiveDocument();
  if (pDocument)
    SetWindowText(pDocument->GetTitle() + " - " + m_strTitle);
  else
    SetWindowText(m_strTitle);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode) {
  // The first target to return TRUE ends the route, so a view's handler hides one for the same
  // command in the frame or application.
  if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode))
    return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode))
    return TRUE;
  CWinApp* pApp = AfxGetApp();
  return pApp && pApp->OnCmdMsg(nID, nCode);
}

BOOL CFrameWnd::IsCommandEnabled(UINT nID) { return OnCmdMsg(nID, CN_COMMAND_PROBE); }

BOOL CFrameWnd::OnAccelerator(UINT nID) {
  // A disabled frame, such as the owner of an open modal dialog, refuses its accelerators too.
  if (!IsWindowEnabled() || !IsCommandEnabled(nID))
    return FALSE;
  SendMessage(WM_COMMAND, nID);
  return TRUE;
}

std::vector<CMenuPopup> CFrameWnd::GetMenuBar() const {
  std::vector<CMenuPopup> bar;
  const CMenuResource* pMenu = AfxFindMenu(m_nIDResource);
  if (!pMenu)
    return bar;
  for (const CPopupResource& popup : pMenu->m_popups) {
    CMenuPopup& shown = bar.emplace_back();
    shown.m_strTitle = TextFromUtf8(popup.m_pszText ? popup.m_pszText : "");
    for (const CMenuItemResource& item : popup.m_items)
      shown.m_items.push_back(ItemOf(item));
  }
  return bar;
}

std::vector<CMenuItem> CFrameWnd::GetPopupItems(int nPopup) {
  std::vector<CMenuItem> items;
  const CMenuResource* pMenu = AfxFindMenu(m_nIDResource);
  if (!pMenu || nPopup < 0 || static_cast<std::size_t>(nPopup) >= pMenu->m_popups.size())
    return items;
  CWinApp* pApp = AfxGetApp();
  CRecentFileList* pRecent = pApp ? pApp->GetRecentFileList() : nullptr;
  bool bRecentShown = false;
  for (const CMenuItemResource& resource : pMenu->m_popups[static_cast<std::size_t>(nPopup)].m_items) {
    CMenuItem item = ItemOf(resource);
    if (!IsRecentFileCommand(item.m_nID)) {
      // The probe's answer replaces the state taken from MF_GRAYED, so an item grayed in the
      // resource shows enabled once a target serves it.
      if (item.m_nID != 0)
        item.m_bEnabled = IsCommandEnabled(item.m_nID);
      items.push_back(item);
      continue;
    }
    // The place holder (and whatever else the resource puts in the range)
    // gives way to the list, shown once.
    if (!pRecent) {
      items.push_back(item);
      continue;
    }
    // Only the first item in the range is expanded. With three place holders and an empty list,
    // the first shows disabled and the other two are dropped.
    if (std::exchange(bRecentShown, true))
      continue;
    int nCount = pRecent->GetCount();
    if (nCount == 0) {
      item.m_bEnabled = FALSE;
      items.push_back(item);
      continue;
    }
    CString strCurDir = AfxFullPath(".");
    for (int i = 0; i < nCount; ++i) {
      // For i = 0 and the display name "a&b.txt" the item reads "&1 a&&b.txt" and sends m_nStart +
      // 0.
      CString strText("&" + std::to_string(i + 1) + " ");
      items.push_back({strText + EscapeAccessKeys(pRecent->GetDisplayName(i, strCurDir)),
                       pRecent->m_nStart + static_cast<UINT>(i), TRUE});
    }
  }
  return items;
}

void CFrameWnd::OnClose() {
  CDocument* pDocument = GetActiveDocument();
  // The document's changes are settled before its frame may close.
  if (pDocument && !pDocument->SaveModified())
    return;
  // Copied to a local because closing the documents can delete this object through PostNcDestroy.
  // Until FromHandle shows the window is still there, no member may be touched.
  HWND hWnd = m_hWnd;
  CWinApp* pApp = AfxGetApp();
  if (pApp && pApp->GetMainWnd() == this) {
    if (!pDocument && !pApp->SaveAllModified())
      return;
    pApp->HideApplication();
    // Closing the documents destroys their frames, this one among them.
    pApp->CloseAllDocuments();
    if (!CWnd::FromHandle(hWnd))
      return;
  }
  DestroyWindow();
}

// Views delete themselves when their windows go, so the pointer is dropped before a late command
// or title update could follow it.
void CFrameWnd::OnDestroy() { m_pViewActive = nullptr; }

// The frame must therefore be made with new, and callers must not use it once its window is
// destroyed.
void CFrameWnd::PostNcDestroy() { delete this; }
