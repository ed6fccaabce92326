// CWnd on Win32: a window is the system's window, its handle the system's
// handle, and posted messages travel through the thread's message queue.
#include "framework/ui/wnd.h"

#include "framework/ui/resource_types.h"
#include "framework/ui/win32/native_window.h"
#include "framework/ui/win32/windows_text.h"
#include "framework/ui/window_system.h"

namespace {

// The width and height the system's frame (borders and caption, not the
// menu bar) adds to what lies inside a top-level window.
SIZE FrameExtent(HWND hWnd) {
  RECT rect{0, 0, 0, 0};
  auto dwStyle = static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_STYLE));
  auto dwExStyle = static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_EXSTYLE));
  AdjustWindowRectEx(&rect, dwStyle, FALSE, dwExStyle);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

bool IsTopLevel(HWND hWnd) { return (GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD) == 0; }

}  // namespace

BOOL AfxQueueMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hWnd)
    return PostMessageW(hWnd, message, wParam, lParam);
  if (message == WM_QUIT) {
    // The system's quit: every loop, a modal one too, ends on it.
    PostQuitMessage(static_cast<int>(wParam));
    return TRUE;
  }
  return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
}

void CWnd::CNativeDeleter::operator()(CNativeWindow* pNative) const {
  HWND hWnd = pNative->m_hWnd;
  // A window still being created, or one the system is destroying, is the system's to end.
  bool bDestroy = pNative->m_eLife == CNativeWindow::Life::Alive;
  delete pNative;
  if (bDestroy)
    ::DestroyWindow(hWnd);
}

BOOL CWnd::ShowWindow(int nCmdShow) {
  if (!m_hWnd)
    return FALSE;
  BOOL bWasVisible = ::IsWindowVisible(m_hWnd);
  // SW_SHOWNORMAL and SW_SHOW also make a top-level window the active one.
  ::ShowWindow(m_hWnd, nCmdShow);
  return bWasVisible;
}

void CWnd::UpdateWindow() {
  if (m_hWnd)
    ::UpdateWindow(m_hWnd);
}

void CWnd::Invalidate() {
  if (m_hWnd)
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL CWnd::IsWindowVisible() const { return m_hWnd && ::IsWindowVisible(m_hWnd); }

BOOL CWnd::EnableWindow(BOOL bEnable) {
  // The system's answer is the same: whether it was disabled.
  return m_hWnd ? ::EnableWindow(m_hWnd, bEnable) : FALSE;
}

BOOL CWnd::IsWindowEnabled() const { return m_hWnd && ::IsWindowEnabled(m_hWnd); }

void CWnd::SetWindowText(const CString& strText) {
  if (m_hWnd)
    SetWindowTextW(m_hWnd, WideFromText(strText.View()).c_str());
}

CSize CWnd::GetWindowSize() const {
  RECT rect{};
  if (!m_hWnd || !GetWindowRect(m_hWnd, &rect))
    return {};
  CSize size{rect.right - rect.left, rect.bottom - rect.top};
  if (IsTopLevel(m_hWnd)) {
    SIZE extent = FrameExtent(m_hWnd);
    size = {size.cx - extent.cx, size.cy - extent.cy};
  }
  return size;
}

void CWnd::SetWindowSize(CSize size) {
  if (!m_hWnd)
    return;
  if (IsTopLevel(m_hWnd)) {
    SIZE extent = FrameExtent(m_hWnd);
    size = {size.cx + extent.cx, size.cy + extent.cy};
  }
  SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
