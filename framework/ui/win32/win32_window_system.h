// The window system on the Windows API. Private to framework/ui/win32.
//
// Windows are the system's own; messages go through the thread's queue and
// the window procedures (native_window.h); modal dialogs are the dialog
// manager's, message boxes MessageBoxW and the file dialogs the system's.
// On a window station nobody sees (a service's) there is no display: boxes
// go to standard error, and dialogs nobody could answer end as cancelled
// without being made.
#pragma once

#include <string>
#include <vector>

#include "framework/ui/win32/message_presenter.h"
#include "framework/ui/window_system.h"

class CWin32WindowSystem : public CWindowSystem {
public:
  void Start(const char* pszProgram) override;
  void End() override;
  BOOL HasDisplay() override;
  int GetStartupShowState() override;
  std::vector<std::string> GetProcessArguments(int argc, char* argv[]) override;
  CMessagePresenter* GetMessagePresenter() override;

  BOOL QueueMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  void RunEventLoop(CWinApp& app) override;

  BOOL CreateFrame(CFrameWnd& frame, const CString& strTitle, const CWnd::CAttach& attach) override;
  BOOL CreateView(CWnd& view, CWnd* pParentWnd, const CWnd::CAttach& attach) override;
  BOOL CreateScrollView(CWnd& view, CWnd* pParentWnd, CSize total, const CWnd::CAttach& attach) override;
  BOOL CreateFormView(CWnd& view, CWnd* pParentWnd, const CDialogResource& dlg, CSize& rTotal,
                      const CWnd::CAttach& attach) override;

  CModalEnd RunModalDialog(CWnd& dialog, const CDialogResource& dlg, CWnd* pOwner, const CWnd::CAttach& attach) override;
  void EndModalDialog(CWnd& dialog, int nResult) override;

  BOOL PromptFileName(CString& strFileName, UINT nIDSTitle, BOOL bOpenFileDialog,
                      const std::vector<CFileFilter>& filters) override;

private:
  CWindowsMessagePresenter m_windowsPresenter;  // the system's boxes
};
