/*
 * Starts the application, converts once during start-up and then asks the window to close. The
 * template must be registered before the command line is carried out, since that step may create a
 * document from it, and the batch run comes last so that it finds the resulting window. A failed
 * command line skips the conversion.
 */
#include "app/kem_app.h"

#include <memory>

#include "app/about_dlg.h"
#include "app/kem_doc.h"
#include "app/kem_settings.h"
#include "app/kem_view.h"
#include "app/main_frame.h"
#include "engine/go1.h"
#include "engine/input_error_box.h"
#include "framework/core/command_ids.h"
#include "framework/core/exceptions.h"
#include "framework/core/message_box.h"
#include "framework/ui/window_functions.h"
#include "res/resource.h"

CKemApp theApp;

KEM_BEGIN_MESSAGE_MAP(CKemApp, CWinApp)
  OnCommandEntry(ID_APP_ABOUT, &CKemApp::OnAppAbout),
  OnCommandEntry(ID_FILE_NEW, &CWinApp::OnFileNew),
  OnCommandEntry(ID_FILE_OPEN, &CWinApp::OnFileOpen),
KEM_END_MESSAGE_MAP()

BOOL CKemApp::InitInstance() {
  RegisterServices();
  if (!ProcessCommandLine())
    return FALSE;
  RunBatch();
  return TRUE;
}

void CKemApp::RegisterServices() {
  AfxEnableControlContainer();
  SetRegistryKey(kSettingsOrganization);
  LoadStdProfileSettings(4);
  AddDocTemplate(std::make_unique<CSingleDocTemplate>(IDR_MAINFRAME, KEM_RUNTIME_CLASS(CKemDoc),
                                                      KEM_RUNTIME_CLASS(CMainFrame), KEM_RUNTIME_CLASS(CKemView)));
}

BOOL CKemApp::ProcessCommandLine() {
  CCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  return ProcessShellCommand(cmdInfo);
}

void CKemApp::RunBatch() {
  if (CWnd* pMainWnd = AfxGetMainWnd()) {
    pMainWnd->ShowWindow(SW_HIDE);
    UpdateWindow(pMainWnd->m_hWnd);
  }
  Go1 converter;
  CInputErrorBox inputErrorBox;
  converter.Convert(inputErrorBox);
  // Posted rather than sent, so the close waits in the queue until messages are next dispatched.
  // An exception from Convert leaves before this point, and no close is posted.
  if (CWnd* pMainWnd = AfxGetMainWnd())
    PostMessageA(pMainWnd->m_hWnd, WM_CLOSE, 0, 0);
}

void CKemApp::OnAppAbout() {
  CAboutDlg aboutDlg;
  aboutDlg.DoModal();
}
