// CFrameWnd on Win32: an overlapped window with the menu bar, the
// accelerator table and the icon of the frame's resource number, taken from
// the program's module; the view fills its client area.
#include "framework/ui/frame_wnd.h"

#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "framework/core/command_ids.h"
#include "framework/ui/view.h"
#include "framework/ui/resource_types.h"
#include "framework/ui/win32/native_window.h"
#include "framework/ui/win32/windows_text.h"
#include "framework/ui/win_app.h"
#include "framework/ui/window_system.h"

namespace {

bool IsRecentFileCommand(UINT nID) { return nID >= ID_FILE_MRU_FILE1 && nID <= ID_FILE_MRU_LAST; }

// The window of a frame: its accelerators, its view, its menu's place holder.
class CNativeFrame : public CNativeWindow {
public:
  explicit CNativeFrame(HWND hWnd) : CNativeWindow(hWnd) {}
  ~CNativeFrame() override {
    if (m_hAccel)
      DestroyAcceleratorTable(m_hAccel);
  }

  bool OnMessage(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& rResult) override;
  bool TranslateShortcut(MSG& msg) override {
    return m_hAccel && TranslateAcceleratorW(m_hWnd, m_hAccel, &msg);
  }

  // Brings a popup up to date before it opens: the recent files in place of
  // their place holder, and each item's enabled state.
  void InitMenuPopup(CFrameWnd& frame, HMENU hPopup) const;

  HACCEL m_hAccel = nullptr;          // the accelerator table; nullptr when the program has none
  HWND m_hViewWnd = nullptr;          // the view that fills the client area
  std::wstring m_strPlaceHolderText;  // the recent files' place holder, as the menu resource words it
};

CNativeFrame* NativeFrameOf(const CFrameWnd& frame) { return static_cast<CNativeFrame*>(NativeOf(frame)); }

bool CNativeFrame::OnMessage(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& rResult) {
  auto& frame = static_cast<CFrameWnd&>(wnd);
  switch (message) {
    case WM_SIZE:
      frame.RecalcLayout();
      return false;
    case WM_SETFOCUS:
      // The keyboard goes to the view.
      if (m_hViewWnd && IsWindow(m_hViewWnd)) {
        SetFocus(m_hViewWnd);
        return true;
      }
      return false;
    case WM_INITMENUPOPUP:
      // Not for the window menu (high word of lParam set).
      if (HIWORD(lParam))
        return false;
      InitMenuPopup(frame, reinterpret_cast<HMENU>(wParam));
      return true;
    case WM_QUERYENDSESSION: {
      // The session may end only once the documents are settled.
      CWinApp* pApp = AfxGetApp();
      rResult = pApp && pApp->GetMainWnd() == &frame ? pApp->SaveAllModified() : TRUE;
      return true;
    }
    case WM_ENDSESSION: {
      // The process ends when this returns: the main window is closed (its
      // documents with it) and the settings written, as at the end of a run.
      // Nothing of the frame is touched afterwards: it may be gone.
      CWinApp* pApp = AfxGetApp();
      if (wParam && pApp && pApp->GetMainWnd() == &frame) {
        AfxCallWndProc(&frame, WM_CLOSE, 0, 0);
        pApp->ExitInstance();
      }
      rResult = 0;
      return true;
    }
    default:
      return false;
  }
}

void CNativeFrame::InitMenuPopup(CFrameWnd& frame, HMENU hPopup) const {
  int nCount = GetMenuItemCount(hPopup);
  int nFirst = -1;
  for (int i = 0; i < nCount && nFirst < 0; ++i)
    if (IsRecentFileCommand(GetMenuItemID(hPopup, i)))
      nFirst = i;
  std::vector<CRecentFileItem> recent;
  if (nFirst >= 0 && frame.GetRecentFileItems(recent)) {
    while (nFirst < GetMenuItemCount(hPopup) && IsRecentFileCommand(GetMenuItemID(hPopup, nFirst)))
      DeleteMenu(hPopup, static_cast<UINT>(nFirst), MF_BYPOSITION);
    if (recent.empty())
      InsertMenuW(hPopup, static_cast<UINT>(nFirst), MF_BYPOSITION | MF_STRING | MF_GRAYED, ID_FILE_MRU_FILE1,
                  m_strPlaceHolderText.c_str());
    for (std::size_t i = 0; i < recent.size(); ++i)
      InsertMenuW(hPopup, static_cast<UINT>(nFirst) + static_cast<UINT>(i), MF_BYPOSITION | MF_STRING | MF_ENABLED,
                  recent[i].m_nID, WideFromText(recent[i].m_strText.View()).c_str());
  }

  nCount = GetMenuItemCount(hPopup);
  for (int i = 0; i < nCount; ++i) {
    UINT nID = GetMenuItemID(hPopup, i);
    // Separators have no command, popups answer -1, the recent files are done above.
    if (nID == 0 || nID == static_cast<UINT>(-1) || IsRecentFileCommand(nID))
      continue;
    EnableMenuItem(hPopup, static_cast<UINT>(i), MF_BYPOSITION | (frame.IsCommandEnabled(nID) ? MF_ENABLED : MF_GRAYED));
  }
}

}  // namespace

BOOL CFrameWnd::CreateNativeFrame(CCreateStruct& cs) {
  // The system's default place, three quarters of the work area each way.
  RECT work{0, 0, 800, 600};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SIZE size{(work.right - work.left) * 3 / 4, (work.bottom - work.top) * 3 / 4};
  CNativeCreation creation;
  creation.attach = [this, &cs](HWND hWnd) { return AttachNative(hWnd, MakeNative<CNativeFrame>(hWnd), cs, nullptr); };
  return AfxCreateNativeWindow(0, kFrameClassName, WideFromText(m_strTitle.View()).c_str(),
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, POINT{CW_USEDEFAULT, CW_USEDEFAULT}, size, nullptr,
                               creation) != nullptr;
}

void CFrameWnd::LoadMenu(UINT nIDResource) {
  HMENU hMenu = LoadMenuW(AfxResourceInstance(), MAKEINTRESOURCEW(nIDResource));
  if (!hMenu)
    return;
  // The place holder keeps its text for when the list is empty again.
  wchar_t text[256];
  if (GetMenuStringW(hMenu, ID_FILE_MRU_FILE1, text, static_cast<int>(std::size(text)), MF_BYCOMMAND) > 0)
    NativeFrameOf(*this)->m_strPlaceHolderText = text;
  // The frame's window owns the menu from here and destroys it with itself.
  if (!SetMenu(m_hWnd, hMenu))
    DestroyMenu(hMenu);
}

void CFrameWnd::LoadAccelTable(UINT nIDResource) {
  // A table loaded from a module lives as long as the module; a copy is the
  // frame's own, freed with its window.
  HACCEL hShared = LoadAcceleratorsW(AfxResourceInstance(), MAKEINTRESOURCEW(nIDResource));
  if (!hShared)
    return;
  int nCount = CopyAcceleratorTableW(hShared, nullptr, 0);
  std::vector<ACCEL> entries(static_cast<std::size_t>(nCount > 0 ? nCount : 0));
  if (nCount > 0 && CopyAcceleratorTableW(hShared, entries.data(), nCount) == nCount)
    NativeFrameOf(*this)->m_hAccel = CreateAcceleratorTableW(entries.data(), nCount);
}

void CFrameWnd::LoadIcon(UINT nIDResource) {
  // Shared icons are the module's and need no freeing.
  for (auto [nWhich, nWidth, nHeight] : {std::tuple{ICON_BIG, SM_CXICON, SM_CYICON}, std::tuple{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}}) {
    HANDLE hIcon = LoadImageW(AfxResourceInstance(), MAKEINTRESOURCEW(nIDResource), IMAGE_ICON, GetSystemMetrics(nWidth),
                              GetSystemMetrics(nHeight), LR_DEFAULTCOLOR | LR_SHARED);
    if (hIcon)
      SendMessageW(m_hWnd, WM_SETICON, static_cast<WPARAM>(nWhich), reinterpret_cast<LPARAM>(hIcon));
  }
}

void CFrameWnd::PlaceView(CView* pView) {
  NativeFrameOf(*this)->m_hViewWnd = pView->m_hWnd;
  RecalcLayout();
  ::ShowWindow(pView->m_hWnd, SW_SHOW);
}

void CFrameWnd::RecalcLayout() {
  CNativeFrame* pNative = m_hWnd ? NativeFrameOf(*this) : nullptr;
  if (!pNative || !pNative->m_hViewWnd || !IsWindow(pNative->m_hViewWnd))
    return;
  RECT client{};
  GetClientRect(m_hWnd, &client);
  MoveWindow(pNative->m_hViewWnd, 0, 0, client.right, client.bottom, TRUE);
}

void CFrameWnd::BringToTop() {
  BringWindowToTop(m_hWnd);
  SetForegroundWindow(m_hWnd);
}
