// A window on Win32: the system's window, its handle the system's handle;
// posted messages travel through the thread's message queue.
#include "framework/ui/resource_types.h"
#include "framework/ui/win32/native_window.h"
#include "framework/ui/win32/win32_window_system.h"
#include "framework/ui/win32/windows_text.h"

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

BOOL CWin32WindowSystem::QueueMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hWnd)
    return PostMessageW(hWnd, message, wParam, lParam);
  if (message == WM_QUIT) {
    // The system's quit: every loop, a modal one too, ends on it.
    PostQuitMessage(static_cast<int>(wParam));
    return TRUE;
  }
  return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
}

CWin32Window::~CWin32Window() {
  // A window still being created, or one the system is destroying, is the system's to end.
  if (m_eLife == Life::Alive)
    ::DestroyWindow(m_hWnd);
}

BOOL CWin32Window::Show(int nCmdShow) {
  BOOL bWasVisible = ::IsWindowVisible(m_hWnd);
  // SW_SHOWNORMAL and SW_SHOW also make a top-level window the active one.
  ::ShowWindow(m_hWnd, nCmdShow);
  return bWasVisible;
}

void CWin32Window::Update() { ::UpdateWindow(m_hWnd); }

void CWin32Window::Invalidate() { InvalidateRect(m_hWnd, nullptr, TRUE); }

BOOL CWin32Window::IsVisible() const { return ::IsWindowVisible(m_hWnd); }

BOOL CWin32Window::Enable(BOOL bEnable) {
  // The system's answer is the same: whether it was disabled.
  return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWin32Window::IsEnabled() const { return ::IsWindowEnabled(m_hWnd); }

void CWin32Window::SetText(const CString& strText) { SetWindowTextW(m_hWnd, WideFromText(strText.View()).c_str()); }

CSize CWin32Window::GetSize() const {
  RECT rect{};
  if (!GetWindowRect(m_hWnd, &rect))
    return {};
  CSize size{rect.right - rect.left, rect.bottom - rect.top};
  if (IsTopLevel(m_hWnd)) {
    SIZE extent = FrameExtent(m_hWnd);
    size = {size.cx - extent.cx, size.cy - extent.cy};
  }
  return size;
}

void CWin32Window::SetSize(CSize size) {
  if (IsTopLevel(m_hWnd)) {
    SIZE extent = FrameExtent(m_hWnd);
    size = {size.cx + extent.cx, size.cy + extent.cy};
  }
  SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
