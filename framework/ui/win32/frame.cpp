// A frame on Win32: an overlapped window with the menu bar the frame gives
// it, and the accelerator table and the icon of the frame's resource number,
// taken from the program's module; the view fills its client area.
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/ui/frame_wnd.h"
#include "framework/ui/resource_types.h"
#include "framework/ui/win32/native_window.h"
#include "framework/ui/win32/win32_window_system.h"
#include "framework/ui/win32/windows_text.h"
#include "framework/ui/win_app.h"

namespace {

// The window of a frame: its accelerators, its view.
class CWin32Frame : public CWin32Window, public CNativeFrame {
public:
  explicit CWin32Frame(HWND hWnd) : CWin32Window(hWnd) {}
  ~CWin32Frame() override {
    if (m_hAccel)
      DestroyAcceleratorTable(m_hAccel);
  }

  CNativeFrame* Frame() override { return this; }
  void ShowMenu(const std::vector<CMenuPopup>& bar) override;
  void LoadAccelTable(UINT nIDResource) override;
  void LoadIcon(UINT nIDResource) override;
  void PlaceView(CWnd& view) override;
  void RecalcLayout() override;
  void BringToTop() override {
    BringWindowToTop(m_hWnd);
    SetForegroundWindow(m_hWnd);
  }

  bool OnMessage(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& rResult) override;
  bool TranslateShortcut(MSG& msg) override {
    return m_hAccel && TranslateAcceleratorW(m_hWnd, m_hAccel, &msg);
  }

  // Shows the frame's items in a popup of its menu bar before it opens.
  void InitMenuPopup(CFrameWnd& frame, HMENU hPopup) const;

private:
  HACCEL m_hAccel = nullptr;  // the accelerator table; nullptr when the program has none
  HWND m_hViewWnd = nullptr;  // the view that fills the client area
};

// Puts the items into the popup in place of those it holds.
void ShowItems(HMENU hPopup, const std::vector<CMenuItem>& items) {
  while (GetMenuItemCount(hPopup) > 0)
    DeleteMenu(hPopup, 0, MF_BYPOSITION);
  for (const CMenuItem& item : items) {
    if (item.m_nID == 0)
      AppendMenuW(hPopup, MF_SEPARATOR, 0, nullptr);
    else
      AppendMenuW(hPopup, MF_STRING | (item.m_bEnabled ? MF_ENABLED : MF_GRAYED), item.m_nID,
                  WideFromText(item.m_strText.View()).c_str());
  }
}

bool CWin32Frame::OnMessage(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& rResult) {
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

void CWin32Frame::InitMenuPopup(CFrameWnd& frame, HMENU hPopup) const {
  HMENU hBar = GetMenu(m_hWnd);
  for (int i = 0; hBar && i < GetMenuItemCount(hBar); ++i)
    if (GetSubMenu(hBar, i) == hPopup) {
      ShowItems(hPopup, frame.GetPopupItems(i));
      return;
    }
}

void CWin32Frame::ShowMenu(const std::vector<CMenuPopup>& bar) {
  if (bar.empty())
    return;
  HMENU hMenu = CreateMenu();
  for (const CMenuPopup& popup : bar) {
    HMENU hPopup = CreatePopupMenu();
    ShowItems(hPopup, popup.m_items);
    AppendMenuW(hMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(hPopup), WideFromText(popup.m_strTitle.View()).c_str());
  }
  // The frame's window owns the menu from here and destroys it with itself.
  if (!SetMenu(m_hWnd, hMenu))
    DestroyMenu(hMenu);
}

void CWin32Frame::LoadAccelTable(UINT nIDResource) {
  // A table loaded from a module lives as long as the module; a copy is the
  // frame's own, freed with its window.
  HACCEL hShared = LoadAcceleratorsW(AfxResourceInstance(), MAKEINTRESOURCEW(nIDResource));
  if (!hShared)
    return;
  int nCount = CopyAcceleratorTableW(hShared, nullptr, 0);
  std::vector<ACCEL> entries(static_cast<std::size_t>(nCount > 0 ? nCount : 0));
  if (nCount > 0 && CopyAcceleratorTableW(hShared, entries.data(), nCount) == nCount)
    m_hAccel = CreateAcceleratorTableW(entries.data(), nCount);
}

void CWin32Frame::LoadIcon(UINT nIDResource) {
  // Shared icons are the module's and need no freeing.
  for (auto [nWhich, nWidth, nHeight] : {std::tuple{ICON_BIG, SM_CXICON, SM_CYICON}, std::tuple{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}}) {
    HANDLE hIcon = LoadImageW(AfxResourceInstance(), MAKEINTRESOURCEW(nIDResource), IMAGE_ICON, GetSystemMetrics(nWidth),
                              GetSystemMetrics(nHeight), LR_DEFAULTCOLOR | LR_SHARED);
    if (hIcon)
      SendMessageW(m_hWnd, WM_SETICON, static_cast<WPARAM>(nWhich), reinterpret_cast<LPARAM>(hIcon));
  }
}

void CWin32Frame::PlaceView(CWnd& view) {
  m_hViewWnd = view.m_hWnd;
  RecalcLayout();
  ::ShowWindow(view.m_hWnd, SW_SHOW);
}

void CWin32Frame::RecalcLayout() {
  if (!m_hViewWnd || !IsWindow(m_hViewWnd))
    return;
  RECT client{};
  GetClientRect(m_hWnd, &client);
  MoveWindow(m_hViewWnd, 0, 0, client.right, client.bottom, TRUE);
}

}  // namespace

BOOL CWin32WindowSystem::CreateFrame(CFrameWnd& /*frame*/, const CString& strTitle, const CWnd::CAttach& attach) {
  // The system's default place, three quarters of the work area each way.
  RECT work{0, 0, 800, 600};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SIZE size{(work.right - work.left) * 3 / 4, (work.bottom - work.top) * 3 / 4};
  CNativeCreation creation;
  creation.attach = [&attach](HWND hWnd) { return attach(hWnd, std::make_unique<CWin32Frame>(hWnd)); };
  return AfxCreateNativeWindow(0, kFrameClassName, WideFromText(strTitle.View()).c_str(),
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, POINT{CW_USEDEFAULT, CW_USEDEFAULT}, size, nullptr,
                               creation) != nullptr;
}
