// The views on Win32: a plain child window, a child window that scrolls over
// its total size, and the form: the dialog template created as a child
// dialog by the system, scrolled the same way.
#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include "framework/ui/resource_types.h"
#include "framework/ui/win32/native_window.h"
#include "framework/ui/win32/win32_window_system.h"

namespace {

// A view that scrolls over a total size with the window's own scroll bars,
// which show only while the window is smaller than that size. Scrolling
// moves what the window holds, its controls with it.
class CNativeScrollArea : public CWin32Window {
public:
  CNativeScrollArea(HWND hWnd, bool bDialog) : CWin32Window(hWnd), m_bDialog(bDialog) {}

  bool OnMessage(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& rResult) override;
  bool IsModelessDialog() const override { return m_bDialog; }

  // Sets the size scrolled over and fits the scroll bars to the window.
  void SetTotalSize(CSize total) {
    m_total = total;
    UpdateBars();
  }

private:
  // Fits the scroll bars' ranges and pages to the window's size.
  void UpdateBars();
  // The position a scroll bar's request asks for.
  int RequestedPosition(int nBar, WORD nRequest) const;
  // Scrolls to the position, kept within the range.
  void ScrollTo(int x, int y);

  bool m_bDialog;            // a form: a dialog of the system's
  CSize m_total;             // the size scrolled over, in pixels
  POINT m_position{0, 0};    // the scrolled-to corner
};

bool CNativeScrollArea::OnMessage(CWnd& /*wnd*/, UINT message, WPARAM wParam, LPARAM /*lParam*/, LRESULT& rResult) {
  switch (message) {
    case WM_SIZE:
      UpdateBars();
      return false;
    case WM_HSCROLL:
      ScrollTo(RequestedPosition(SB_HORZ, LOWORD(wParam)), m_position.y);
      rResult = 0;
      return true;
    case WM_VSCROLL:
      ScrollTo(m_position.x, RequestedPosition(SB_VERT, LOWORD(wParam)));
      rResult = 0;
      return true;
    default:
      return false;
  }
}

void CNativeScrollArea::UpdateBars() {
  RECT client{};
  GetClientRect(m_hWnd, &client);
  for (auto [nBar, nTotal, nPage] : {std::tuple{SB_HORZ, m_total.cx, client.right}, std::tuple{SB_VERT, m_total.cy, client.bottom}}) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = std::max(0, nTotal - 1);
    si.nPage = static_cast<UINT>(std::max(0L, static_cast<long>(nPage)));
    SetScrollInfo(m_hWnd, nBar, &si, TRUE);
  }
  // A larger window may leave the corner past the end of the range.
  ScrollTo(m_position.x, m_position.y);
}

int CNativeScrollArea::RequestedPosition(int nBar, WORD nRequest) const {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(m_hWnd, nBar, &si);
  constexpr int kLine = 16;
  int nPage = static_cast<int>(si.nPage);
  switch (nRequest) {
    case SB_LINEUP: return si.nPos - kLine;
    case SB_LINEDOWN: return si.nPos + kLine;
    case SB_PAGEUP: return si.nPos - nPage;
    case SB_PAGEDOWN: return si.nPos + nPage;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return si.nTrackPos;
    case SB_TOP: return 0;
    case SB_BOTTOM: return si.nMax;
    default: return si.nPos;
  }
}

void CNativeScrollArea::ScrollTo(int x, int y) {
  RECT client{};
  GetClientRect(m_hWnd, &client);
  x = std::clamp(x, 0, std::max(0, m_total.cx - static_cast<int>(client.right)));
  y = std::clamp(y, 0, std::max(0, m_total.cy - static_cast<int>(client.bottom)));
  if (x == m_position.x && y == m_position.y)
    return;
  ScrollWindowEx(m_hWnd, m_position.x - x, m_position.y - y, nullptr, nullptr, nullptr, nullptr,
                 SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  m_position = {x, y};
  SetScrollPos(m_hWnd, SB_HORZ, x, TRUE);
  SetScrollPos(m_hWnd, SB_VERT, y, TRUE);
}

HWND ParentHandle(CWnd* pParentWnd) { return pParentWnd ? pParentWnd->m_hWnd : nullptr; }

// Makes a view's window, a child of the parent's of the views' class, which
// attach gives its framework object.
BOOL CreateViewWindow(CWnd* pParentWnd, std::function<BOOL(HWND)> attach) {
  CNativeCreation creation;
  creation.attach = std::move(attach);
  return AfxCreateNativeWindow(0, kViewClassName, L"", WS_CHILD | WS_CLIPCHILDREN, POINT{0, 0}, SIZE{0, 0},
                               ParentHandle(pParentWnd), creation) != nullptr;
}

}  // namespace

BOOL CWin32WindowSystem::CreateView(CWnd& /*view*/, CWnd* pParentWnd, const CWnd::CAttach& attach) {
  return CreateViewWindow(pParentWnd, [&attach](HWND hWnd) { return attach(hWnd, std::make_unique<CWin32Window>(hWnd)); });
}

BOOL CWin32WindowSystem::CreateScrollView(CWnd& /*view*/, CWnd* pParentWnd, CSize total, const CWnd::CAttach& attach) {
  return CreateViewWindow(pParentWnd, [&attach, total](HWND hWnd) {
    auto pNative = std::make_unique<CNativeScrollArea>(hWnd, false);
    pNative->SetTotalSize(total);
    return attach(hWnd, std::move(pNative));
  });
}

BOOL CWin32WindowSystem::CreateFormView(CWnd& /*view*/, CWnd* pParentWnd, const CDialogResource& dlg, CSize& rTotal,
                                        const CWnd::CAttach& attach) {
  CNativeCreation creation;
  creation.attach = [&attach, &rTotal](HWND hWnd) {
    // The dialog manager made the client area the template's size: the size
    // the form scrolls over.
    RECT client{};
    GetClientRect(hWnd, &client);
    rTotal = {client.right, client.bottom};
    auto pNative = std::make_unique<CNativeScrollArea>(hWnd, true);
    pNative->SetTotalSize(rTotal);
    return attach(hWnd, std::move(pNative));
  };
  // The template's own style makes it a child without a frame or caption.
  HWND hWnd = CreateDialogParamW(AfxResourceInstance(), MAKEINTRESOURCEW(dlg.m_nID), ParentHandle(pParentWnd),
                                 AfxDialogProcedure, reinterpret_cast<LPARAM>(&creation));
  if (!creation.bAttached) {
    // A dialog whose object refused it is the creator's to destroy.
    if (hWnd)
      ::DestroyWindow(hWnd);
    if (creation.pException)
      std::rethrow_exception(creation.pException);
    return FALSE;
  }
  return TRUE;
}
