#include "framework/ui/win32/native_window.h"

#include "framework/ui/frame_wnd.h"

namespace {

// Attaches the framework's object to the window the system is creating. What
// OnCreate lets out may not cross the system's code: it is kept for the
// creator, and the window, whose creation then fails, is left to the system.
bool Attach(CNativeCreation& creation, HWND hWnd) {
  try {
    creation.bAttached = creation.attach(hWnd) != FALSE;
  } catch (...) {
    creation.pException = std::current_exception();
    creation.bAttached = false;
  }
  CWnd* pWnd = CWnd::FromHandle(hWnd);
  if (CWin32Window* pNative = pWnd ? NativeOf(*pWnd) : nullptr)
    pNative->m_eLife = creation.bAttached ? CWin32Window::Life::Alive : CWin32Window::Life::SystemDestroys;
  return creation.bAttached;
}

// A command from a menu, an accelerator (code 1) or a push button (code 0,
// BN_CLICKED). An accelerator of a frame runs only while its command is
// enabled and the frame takes input.
void RouteCommand(CWnd& wnd, WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  UINT nCode = HIWORD(wParam);
  if (nCode == 1 && lParam == 0 && wnd.IsKindOf(KEM_RUNTIME_CLASS(CFrameWnd))) {
    try {
      static_cast<CFrameWnd&>(wnd).OnAccelerator(nID);
    } catch (...) {
      AfxReportCurrentException();
    }
    return;
  }
  if (nCode == 0 || nCode == 1)
    AfxCallWndProc(&wnd, WM_COMMAND, nID, 0);
}

// The system destroys a window by itself (the end of a modal dialog, a parent
// that goes): the framework's window goes with it.
void OnSystemDestroy(CWnd& wnd) {
  NativeOf(wnd)->m_eLife = CWin32Window::Life::SystemDestroys;
  try {
    wnd.DestroyWindow();
  } catch (...) {
    AfxReportCurrentException();
  }
}

// Hands a message of the system's to the framework's window; true when it
// is handled, with the answer in rResult. Dialogs leave WM_CLOSE to the
// dialog manager, which makes it the Cancel command.
bool Route(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam, bool bDialog, LRESULT& rResult) {
  CWin32Window* pNative = NativeOf(wnd);
  if (!pNative || pNative->m_eLife != CWin32Window::Life::Alive)
    return false;
  rResult = 0;
  try {
    if (pNative->OnMessage(wnd, message, wParam, lParam, rResult))
      return true;
  } catch (...) {
    AfxReportCurrentException();
    return true;
  }
  switch (message) {
    case WM_COMMAND:
      RouteCommand(wnd, wParam, lParam);
      return true;
    case WM_CLOSE:
      if (bDialog)
        return false;
      AfxCallWndProc(&wnd, WM_CLOSE, wParam, lParam);
      return true;
    case WM_DESTROY:
      OnSystemDestroy(wnd);
      return false;
    default:
      // The program's own messages.
      if (message >= WM_APP && message <= 0xBFFF) {
        AfxCallWndProc(&wnd, message, wParam, lParam);
        return true;
      }
      return false;
  }
}

LRESULT CALLBACK WindowProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    auto* pCreation = static_cast<CNativeCreation*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    return !pCreation || Attach(*pCreation, hWnd) ? 0 : -1;
  }
  if (CWnd* pWnd = CWnd::FromHandle(hWnd)) {
    LRESULT result = 0;
    if (Route(*pWnd, message, wParam, lParam, false, result))
      return result;
  }
  return DefWindowProcW(hWnd, message, wParam, lParam);
}

}  // namespace

bool CWin32Window::OnMessage(CWnd& /*wnd*/, UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, LRESULT& /*rResult*/) {
  return false;
}

HINSTANCE AfxResourceInstance() { return GetModuleHandleW(nullptr); }

bool AfxRegisterWindowClasses() {
  for (const wchar_t* pszClassName : {kFrameClassName, kViewClassName}) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProcedure;
    wc.hInstance = AfxResourceInstance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = pszClassName;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      return false;
  }
  return true;
}

void AfxUnregisterWindowClasses() {
  for (const wchar_t* pszClassName : {kFrameClassName, kViewClassName})
    UnregisterClassW(pszClassName, AfxResourceInstance());
}

HWND AfxCreateNativeWindow(DWORD dwExStyle, const wchar_t* pszClassName, const wchar_t* pszTitle, DWORD dwStyle,
                           POINT position, SIZE size, HWND hParent, CNativeCreation& creation) {
  HWND hWnd = CreateWindowExW(dwExStyle, pszClassName, pszTitle, dwStyle, position.x, position.y, size.cx, size.cy, hParent,
                              nullptr, AfxResourceInstance(), &creation);
  if (creation.pException)
    std::rethrow_exception(creation.pException);
  return hWnd && creation.bAttached ? hWnd : nullptr;
}

INT_PTR CALLBACK AfxDialogProcedure(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* pCreation = reinterpret_cast<CNativeCreation*>(lParam);
    if (pCreation && !Attach(*pCreation, hDlg) && pCreation->bModal)
      EndDialog(hDlg, -1);
    // The dialog manager puts the focus on the first control that takes it.
    return TRUE;
  }
  CWnd* pWnd = CWnd::FromHandle(hDlg);
  LRESULT result = 0;
  if (!pWnd || !Route(*pWnd, message, wParam, lParam, true, result))
    return FALSE;
  SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, result);
  return TRUE;
}

CWin32Window* NativeOf(const CWnd& wnd) { return static_cast<CWin32Window*>(wnd.GetNative()); }

bool AfxPreTranslateMessage(MSG& msg) {
  if (!msg.hwnd || msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST)
    return false;
  HWND hRoot = GetAncestor(msg.hwnd, GA_ROOT);
  CWnd* pRoot = CWnd::FromHandle(hRoot);
  if (pRoot && NativeOf(*pRoot) && NativeOf(*pRoot)->TranslateShortcut(msg))
    return true;
  for (HWND hWnd = msg.hwnd; hWnd; hWnd = hWnd == hRoot ? nullptr : GetParent(hWnd)) {
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    CWin32Window* pNative = pWnd ? NativeOf(*pWnd) : nullptr;
    if (pNative && pNative->IsModelessDialog() && pNative->m_eLife == CWin32Window::Life::Alive)
      return IsDialogMessageW(hWnd, &msg) != FALSE;
  }
  return false;
}
