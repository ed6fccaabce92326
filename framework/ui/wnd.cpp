/*
 * Ties each CWnd object to a handle and a native part, and carries messages to its handlers. A
 * window system hands the native part to AttachNative, which registers the handle and sends
 * WM_CREATE; DestroyWindow takes the same links apart, children first. Sent messages go straight
 * to WindowProc, while posted ones pass through the window system's queue and return through
 * AfxDispatchPostedMessage, which looks the handle up again. The handle map, the quit state and
 * the handle counter are shared by the whole process and have no locking.
 */
#include "framework/ui/wnd.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "framework/ui/frame_wnd.h"
#include "framework/ui/win_app.h"
#include "framework/ui/window_functions.h"
#include "framework/ui/window_system.h"

KEM_IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace {

// The windows that exist, by handle.
std::unordered_map<HWND, CWnd*>& HandleMap() {
  // Built on the first call, so a lookup made while other files' statics are still being
  // initialised finds it ready.
  static std::unordered_map<HWND, CWnd*> map;
  return map;
}

bool g_bQuitting = false;          // a quit has been delivered
int g_nQuitCode = 0;               // its exit code
std::uintptr_t g_nLastHandle = 0;  // the last handle AfxNewWindowHandle gave out

}  // namespace

CWnd::CWnd() = default;

CWnd::~CWnd() {
  // An object deleted while its window exists takes the window with it; it
  // must not be deleted a second time by PostNcDestroy.
  if (m_hWnd) {
    m_bInDestructor = TRUE;
    // The derived part of the object is already gone here, so virtual calls made on the way reach
    // CWnd's versions, not an override.
    DestroyWindow();
  }
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  auto it = HandleMap().find(hWnd);
  return it == HandleMap().end() ? nullptr : it->second;
}

CWnd::CAttach CWnd::Attacher(CCreateStruct& cs, CWnd* pParentWnd) {
  // cs is captured by reference and the window by pointer: both must outlive the last call of the
  // returned function.
  return [this, &cs, pParentWnd](HWND hWnd, CNativePtr pNative) {
    return AttachNative(hWnd, std::move(pNative), cs, pParentWnd);
  };
}

BOOL CWnd::AttachNative(HWND hWnd, CNativePtr pNative, CCreateStruct& cs, CWnd* pParentWnd) {
  assert(!m_hWnd && !m_pNative && hWnd && !FromHandle(hWnd) && pNative);
  m_pNative = std::move(pNative);
  m_hWnd = hWnd;
  // Handle, map entry and parent link are in place before WM_CREATE, so a handler can already find
  // the window and make children in it.
  HandleMap()[m_hWnd] = this;
  m_pParentWnd = pParentWnd;
  if (pParentWnd)
    pParentWnd->m_children.push_back(this);
  // Only -1 refuses; without a handler DefWindowProc answers 0, which accepts.
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    // A refused creation leaves nothing behind: no window and no PostNcDestroy.
    while (!m_children.empty())
      m_children.back()->DestroyWindow();
    DetachNative();
    return FALSE;
  }
  return TRUE;
}

void CWnd::DetachNative() {
  if (m_pParentWnd)
    std::erase(m_pParentWnd->m_children, this);
  m_pParentWnd = nullptr;
  // The handle is the map's key, so the entry goes before m_hWnd is cleared. The native part is
  // freed last: a message arriving during its deletion finds no window under the handle.
  HandleMap().erase(m_hWnd);
  m_hWnd = nullptr;
  m_pNative.reset();
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd)
    return FALSE;
  // Each child erases itself from m_children in DetachNative, so the loop rereads the last entry
  // instead of holding an iterator: with A and B, B goes first, then A.
  while (!m_children.empty())
    m_children.back()->DestroyWindow();
  // Handlers and the application are told while handle and native part still exist. PostNcDestroy
  // comes last because an override may delete the object.
  SendMessage(WM_DESTROY);
  if (CWinApp* pApp = AfxGetApp())
    pApp->OnWindowDestroyed(*this);
  DetachNative();
  if (!m_bInDestructor)
    PostNcDestroy();
  return TRUE;
}

void CWnd::PostNcDestroy() {}

BOOL CWnd::ShowWindow(int nCmdShow) { return m_pNative ? m_pNative->Show(nCmdShow) : FALSE; }

void CWnd::UpdateWindow() {
  if (m_pNative)
    m_pNative->Update();
}

void CWnd::Invalidate() {
  if (m_pNative)
    m_pNative->Invalidate();
}

BOOL CWnd::IsWindowVisible() const { return m_pNative && m_pNative->IsVisible(); }

BOOL CWnd::EnableWindow(BOOL bEnable) { return m_pNative ? m_pNative->Enable(bEnable) : FALSE; }

BOOL CWnd::IsWindowEnabled() const { return m_pNative && m_pNative->IsEnabled(); }

void CWnd::SetWindowText(const CString& strText) {
  if (m_pNative)
    m_pNative->SetText(strText);
}

CSize CWnd::GetWindowSize() const { return m_pNative ? m_pNative->GetSize() : CSize{}; }

void CWnd::SetWindowSize(CSize size) {
  if (m_pNative)
    m_pNative->SetSize(size);
}

// Runs the handler before returning, and lets its exceptions through to the caller, unlike
// AfxCallWndProc.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) { return WindowProc(message, wParam, lParam); }

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_hWnd ? AfxWindowSystem().QueueMessage(m_hWnd, message, wParam, lParam) : FALSE;
}

CFrameWnd* CWnd::GetParentFrame() const {
  // The search starts at the parent, so a frame never gets itself as the answer.
  for (CWnd* pWnd = m_pParentWnd; pWnd; pWnd = pWnd->m_pParentWnd)
    if (pWnd->IsKindOf(KEM_RUNTIME_CLASS(CFrameWnd)))
      return static_cast<CFrameWnd*>(pWnd);
  return nullptr;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND)
    return OnCommand(wParam, lParam) ? 0 : DefWindowProc(message, wParam, lParam);
  if (message == WM_CREATE) {
    if (const CMessageEntry* pEntry = FindMessageEntry(WM_CREATE, 0, CMessageSig::CreateStruct))
      return (this->*(pEntry->m_pfn.m_pfnCreate))(reinterpret_cast<CCreateStruct*>(lParam));
    return DefWindowProc(message, wParam, lParam);
  }
  // A handler found here replaces the default: one for WM_CLOSE decides itself whether the window
  // is destroyed.
  if (const CMessageEntry* pEntry = FindMessageEntry(message, 0, CMessageSig::Void)) {
    // The handler may destroy this window (and the object): nothing of it is
    // touched afterwards.
    (this->*(pEntry->m_pfn.m_pfnVoid))();
    return 0;
  }
  return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM /*lParam*/) {
  // The command number is the low 16 bits: wParam 0x0001E101 gives 0xE101, 57601.
  return OnCmdMsg(static_cast<UINT>(wParam & 0xFFFF), CN_COMMAND);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  if (message == WM_CLOSE)
    DestroyWindow();
  return 0;
}

BOOL PostMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hWnd && !CWnd::FromHandle(hWnd))
    return FALSE;
  return AfxWindowSystem().QueueMessage(hWnd, message, wParam, lParam);
}

BOOL UpdateWindow(HWND hWnd) {
  CWnd* pWnd = CWnd::FromHandle(hWnd);
  if (!pWnd)
    return FALSE;
  pWnd->UpdateWindow();
  return TRUE;
}

void AfxPostQuitMessage(int nExitCode) {
  // Queued like other messages, so AfxIsQuitting stays as it was until the loop delivers the quit.
  AfxWindowSystem().QueueMessage(nullptr, WM_QUIT, static_cast<WPARAM>(nExitCode), 0);
}

BOOL AfxIsQuitting() { return g_bQuitting; }

int AfxGetQuitCode() { return g_nQuitCode; }

BOOL AfxDispatchPostedMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_QUIT with a handle is treated as an ordinary message for that window.
  if (message == WM_QUIT && !hWnd) {
    g_bQuitting = true;
    g_nQuitCode = static_cast<int>(wParam);
    return TRUE;
  }
  // A window destroyed since the message was posted has no handle any more.
  if (CWnd* pWnd = CWnd::FromHandle(hWnd))
    AfxCallWndProc(pWnd, message, wParam, lParam);
  return FALSE;
}

void AfxCallWndProc(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    pWnd->WindowProc(message, wParam, lParam);
  } catch (...) {
    AfxReportCurrentException();
  }
}

CWnd* AfxGetMainWnd() {
  CWinApp* pApp = AfxGetApp();
  return pApp ? pApp->GetMainWnd() : nullptr;
}

// Incremented before use, so the first handle is 1 and not nullptr, which stands for no window.
HWND AfxNewWindowHandle() { return reinterpret_cast<HWND>(++g_nLastHandle); }

CModalOwner::CModalOwner(CWnd* pOwner) {
  if (!pOwner || !pOwner->m_hWnd)
    return;
  m_hOwner = pOwner->m_hWnd;
  // In nested runs with the same owner, the inner object gets TRUE here and leaves the owner
  // disabled; the outer one, which got FALSE, enables it again.
  m_bWasDisabled = pOwner->EnableWindow(FALSE);
}

CModalOwner::~CModalOwner() {
  if (CWnd* pOwner = CWnd::FromHandle(m_hOwner); pOwner && !m_bWasDisabled)
    pOwner->EnableWindow(TRUE);
}
