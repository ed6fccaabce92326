#include "app/kem_app.h"

#include "app/about_dlg.h"
#include "app/kem_doc.h"
#include "app/kem_view.h"
#include "app/main_frame.h"
#include "engine/go1.h"
#include "framework/core/command_ids.h"
#include "res/resource.h"

CKemApp theApp;

const CMessageMap* CKemApp::GetThisMessageMap() {
  static const CMessageEntry entries[] = {
      OnCommandEntry(ID_APP_ABOUT, &CKemApp::OnAppAbout),
      OnCommandEntry(ID_FILE_NEW, &CWinApp::OnFileNew),
      OnCommandEntry(ID_FILE_OPEN, &CWinApp::OnFileOpen),
      EndMessageMap(),
  };
  static const CMessageMap map = {&CWinApp::GetThisMessageMap, entries};
  return &map;
}

const CMessageMap* CKemApp::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CKemApp::InitInstance() {
  AfxEnableControlContainer();
  SetRegistryKey("Local AppWizard-Generated Applications");
  LoadStdProfileSettings(4);
  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, KEM_RUNTIME_CLASS(CKemDoc), KEM_RUNTIME_CLASS(CMainFrame),
                                        KEM_RUNTIME_CLASS(CKemView)));
  CCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  if (!ProcessShellCommand(cmdInfo))
    return FALSE;
  RunBatch();
  return TRUE;
}

void CKemApp::RunBatch() {
  if (m_pMainWnd) {
    m_pMainWnd->ShowWindow(SW_HIDE);
    UpdateWindow(m_pMainWnd->m_hWnd);
  }
  Go1 converter;
  converter.ReadInput();
  // Written whatever the reading did: a missing input still gives "hd".
  converter.WriteOutput();
  if (CWnd* pMainWnd = AfxGetMainWnd())
    PostMessageA(pMainWnd->m_hWnd, WM_CLOSE, 0, 0);
}

void CKemApp::OnAppAbout() {
  CAboutDlg aboutDlg;
  aboutDlg.DoModal();
}
