#include "framework/ui/win32/message_presenter.h"

#include "framework/core/win32/windows_api.h"
#include "framework/ui/win32/windows_text.h"
#include "framework/ui/wnd.h"

int CWindowsMessagePresenter::Present(const CString& strCaption, const CString& strText, UINT nType) {
  CWnd* pMainWnd = AfxGetMainWnd();
  HWND hOwner = pMainWnd && pMainWnd->IsWindowVisible() ? pMainWnd->m_hWnd : nullptr;
  // Buttons and icon are the system's values; a box of a run whose window is
  // hidden still comes to the front, where the person sees it.
  UINT uType = nType | MB_SETFOREGROUND;
  int nAnswer = MessageBoxW(hOwner, WideFromText(strText.View()).c_str(), WideFromText(strCaption.View()).c_str(), uType);
  // A box the system could not show (too little memory) must not lose its
  // message: it goes where messages go without a desktop.
  return nAnswer != 0 ? nAnswer : m_standardError.Present(strCaption, strText, nType);
}
