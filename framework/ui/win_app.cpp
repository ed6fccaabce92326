#include "framework/ui/win_app.h"

#include <cassert>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <utility>

#include "framework/core/command_ids.h"
#include "framework/core/exceptions.h"
#include "framework/core/message_box.h"
#include "framework/core/messages.h"
#include "framework/core/process_start.h"
#include "framework/core/text_codec.h"
#include "framework/ui/frame_wnd.h"
#include "framework/ui/resources.h"
#include "framework/ui/window_system.h"

KEM_IMPLEMENT_RUNTIME_CLASS(CWinApp, CCmdTarget)

namespace {

CWinApp* g_pApp = nullptr;  // the application object

// The recent-file list as the settings keep it.
constexpr char kRecentFileSection[] = "Recent File List";
constexpr char kRecentFileEntry[] = "File%d";
constexpr char kSettingsSection[] = "Settings";
constexpr char kPreviewPagesEntry[] = "PreviewPages";
constexpr int kRecentFileDisplayLength = 30;

// The message for a settings problem.
UINT SettingsPrompt(CSettingsStore::Problem eProblem) {
  switch (eProblem) {
    case CSettingsStore::Problem::NoHome: return IDP_SETTINGS_NO_HOME;
    case CSettingsStore::Problem::NotRead: return IDP_SETTINGS_NOT_READ;
    case CSettingsStore::Problem::Locked: return IDP_SETTINGS_LOCKED;
    case CSettingsStore::Problem::FolderNotFlushed: return IDP_SETTINGS_NOT_FLUSHED;
    default: return IDP_SETTINGS_NOT_WRITTEN;
  }
}

std::terminate_handler g_pfnRuntimeTerminate = nullptr;  // the handler before ours

// An exception that meets a function no exception may leave (inside the
// window system's code, or before any handler exists) ends the process here.
[[noreturn]] void HandleUncaughtException() {
  bool bOutOfMemory = false;
  if (std::exception_ptr pException = std::current_exception()) {
    try {
      std::rethrow_exception(pException);
    } catch (const std::bad_alloc&) {
      bOutOfMemory = true;
    } catch (const CMemoryException&) {
      bOutOfMemory = true;
    } catch (...) {
    }
  }
  // Anything else is a fault of the program: the runtime's own handler names
  // it and aborts, with a core.
  if (!bOutOfMemory)
    g_pfnRuntimeTerminate ? g_pfnRuntimeTerminate() : std::abort();
  AfxWriteMessageLineUtf8(AfxGetAppTitle(), AfxLoadStringUtf8(IDP_FAILED_MEMORY_ALLOC));
  std::_Exit(1);
}

// Memory that runs out where no exception may pass ends the run with one
// message and exit code 1; the old output stays as it was.
void SetTerminateHandler() {
  std::terminate_handler pfnBefore = std::set_terminate(HandleUncaughtException);
  if (pfnBefore != HandleUncaughtException)
    g_pfnRuntimeTerminate = pfnBefore;
}

// Reports that memory ran out: a box with a display, else a line. With too
// little memory left to word even that, the line is written without any.
void ReportOutOfMemory() {
  try {
    CString strText;
    AfxLoadString(IDP_FAILED_MEMORY_ALLOC, strText);
    AfxMessageBox(strText, MB_ICONERROR);
  } catch (...) {
    AfxWriteMessageLineUtf8(AfxGetAppTitle(), AfxLoadStringUtf8(IDP_FAILED_MEMORY_ALLOC));
  }
}

// Ends the run after a failure nobody handled: what is open is closed, the
// settings are still written.
int AbortApplication(CWinApp* pApp) {
  try {
    pApp->CloseAllDocuments();
    if (CWnd* pMainWnd = pApp->GetMainWnd())
      pMainWnd->DestroyWindow();
    pApp->ExitInstance();
  } catch (...) {
    // Nothing more can be done in an orderly way.
  }
  return 1;
}

}  // namespace

// ---- CWinApp ----

CWinApp::CWinApp(const char* pszAppName) {
  assert(!g_pApp);
  if (pszAppName)
    m_strAppName = pszAppName;
  g_pApp = this;
}

CWinApp::~CWinApp() {
  if (g_pApp == this)
    g_pApp = nullptr;
}

CWinApp* AfxGetApp() { return g_pApp; }

KEM_BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
  OnCommandEntry(ID_APP_EXIT, &CWinApp::OnAppExit),
KEM_END_MESSAGE_MAP()

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  // Without a main window nothing would ever end the loop.
  if (!m_pMainWnd)
    AfxPostQuitMessage(0);
  AfxWindowSystem().RunEventLoop(*this);
  return ExitInstance();
}

int CWinApp::ExitInstance() {
  if (!m_bUnregistered && m_pStore) {
    // Written on the settings as they are now: other runs may have changed them.
    BOOL bSaved = m_pStore->Update([this](CSettingsStore& store) {
      if (m_pRecentFileList)
        m_pRecentFileList->WriteList(store);
      if (m_nNumPreviewPages != 0)
        store.WriteInt(kSettingsSection, kPreviewPagesEntry, m_nNumPreviewPages);
    });
    // Saved with its folder not on disk is said as well: the list is there,
    // a crash may still take it back to the old one.
    if (!bSaved || m_pStore->GetProblem() == CSettingsStore::Problem::FolderNotFlushed)
      ReportSettingsProblem();
  }
  return AfxGetQuitCode();
}

void CWinApp::SetRegistryKey(const char* pszRegistryKey) {
  m_strRegistryKey = pszRegistryKey;
  m_pStore.reset();
}

CSettingsStore* CWinApp::Store() {
  if (!m_pStore) {
    // Without an organization the settings are the application's own.
    CString strOrganization = m_strRegistryKey.IsEmpty() ? m_strAppName : m_strRegistryKey;
    m_pStore = std::make_unique<CSettingsStore>(TextToUtf8(strOrganization.View()).c_str(),
                                                TextToUtf8(m_strAppName.View()).c_str());
  }
  return m_pStore.get();
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
  CSettingsStore* pStore = Store();
  // Reading the settings makes their place, so every run leaves it behind.
  if (!pStore->Create())
    ReportSettingsProblem();
  if (nMaxMRU != 0) {
    m_pRecentFileList = std::make_unique<CRecentFileList>(ID_FILE_MRU_FILE1, kRecentFileSection, kRecentFileEntry,
                                                          static_cast<int>(nMaxMRU), kRecentFileDisplayLength);
    m_pRecentFileList->ReadList(*pStore);
  }
  m_nNumPreviewPages = pStore->GetInt(kSettingsSection, kPreviewPagesEntry, 0);
  if (pStore->ReadFailed())
    ReportSettingsProblem();
}

void CWinApp::ReportSettingsProblem() {
  if (m_bSettingsReported)
    return;
  m_bSettingsReported = TRUE;
  ShowSettingsMessage(SettingsPrompt(Store()->GetProblem()), MB_ICONWARNING);
}

void CWinApp::ShowSettingsMessage(UINT nIDPrompt, UINT nType) {
  CString strText;
  AfxLoadString(nIDPrompt, strText);
  const std::string path = Store()->GetProblemPath();
  AfxMessageBox(path.empty() ? strText : FileMessageText(TextFromSystem(path), strText), nType);
}

CDocManager& CWinApp::DocManager() {
  if (!m_pDocManager)
    m_pDocManager = std::make_unique<CDocManager>();
  return *m_pDocManager;
}

void CWinApp::AddDocTemplate(std::unique_ptr<CDocTemplate> pTemplate) { DocManager().AddDocTemplate(std::move(pTemplate)); }

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
  for (std::size_t i = 0; i < m_arguments.size(); ++i) {
    const char* pszParam = m_arguments[i].c_str();
    BOOL bFlag = CCommandLineInfo::IsFlag(pszParam);
    if (bFlag)
      ++pszParam;
    rCmdInfo.ParseParam(pszParam, bFlag, i + 1 == m_arguments.size());
  }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
  switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      // Through the command map, so that the program's own New is used.
      if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND))
        OnFileNew();
      return m_pMainWnd != nullptr;

    case CCommandLineInfo::FileOpen:
      return OpenDocumentFile(rCmdInfo.m_strFileName.GetString()) != nullptr;

    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
      m_nCmdShow = SW_HIDE;
      if (!rCmdInfo.m_strFileName.IsEmpty() && OpenDocumentFile(rCmdInfo.m_strFileName.GetString()) && m_pMainWnd)
        m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
      return FALSE;

    case CCommandLineInfo::AppUnregister: {
      // The desktop's registration of the document types, then the settings.
      const BOOL bTypesRemoved = m_pDocManager ? m_pDocManager->UnregisterFileTypes() : TRUE;
      const BOOL bSettingsDeleted = Store()->DeleteAll();
      const BOOL bDeleted = bTypesRemoved && bSettingsDeleted;
      m_bUnregistered = TRUE;
      // Only the news of success is left out for an embedded start: what
      // stays is always said.
      if (!bSettingsDeleted && Store()->GetProblem() == CSettingsStore::Problem::Locked) {
        ShowSettingsMessage(IDP_UNREG_LOCKED, MB_ICONERROR);
      } else if (Store()->GetProblem() == CSettingsStore::Problem::NoHome) {
        // There was no place for settings, so nothing was deleted: the
        // missing home (said once) is all there is to say.
        ReportSettingsProblem();
      } else if (!bDeleted || !rCmdInfo.m_bRunEmbedded) {
        CString strText;
        AfxLoadString(bDeleted ? IDP_UNREG_DONE : IDP_UNREG_FAILURE, strText);
        AfxMessageBox(strText, bDeleted ? MB_ICONINFORMATION : MB_ICONERROR);
      }
      return FALSE;
    }

    case CCommandLineInfo::FileDDE: break;
  }
  // FileDDE: the shell's commands would come later; no document, no window.
  m_nCmdShow = SW_HIDE;
  return TRUE;
}

void CWinApp::OnFileNew() { DocManager().OnFileNew(); }

void CWinApp::OnFileOpen() { DocManager().OnFileOpen(); }

void CWinApp::OnAppExit() {
  if (m_pMainWnd)
    m_pMainWnd->PostMessage(WM_CLOSE);
}

CDocument* CWinApp::OpenDocumentFile(const char* lpszFileName) {
  return m_pDocManager ? m_pDocManager->OpenDocumentFile(lpszFileName) : nullptr;
}

void CWinApp::AddToRecentFileList(const CString& strPathName) {
  if (m_pRecentFileList)
    m_pRecentFileList->Add(strPathName);
}

void CWinApp::OnOpenRecentFile(UINT nID) {
  int nIndex = static_cast<int>(nID - ID_FILE_MRU_FILE1);
  assert(m_pRecentFileList && nIndex >= 0 && nIndex < m_pRecentFileList->GetCount());
  CString strPath = (*m_pRecentFileList)[nIndex];
  // A file that can no longer be opened leaves the list.
  if (!OpenDocumentFile(strPath.GetString()))
    m_pRecentFileList->Remove(nIndex);
}

BOOL CWinApp::OnCmdMsg(UINT nID, int nCode) {
  if (nID >= ID_FILE_MRU_FILE1 && nID <= ID_FILE_MRU_LAST && m_pRecentFileList &&
      static_cast<int>(nID - ID_FILE_MRU_FILE1) < m_pRecentFileList->GetCount()) {
    if (nCode == CN_COMMAND)
      OnOpenRecentFile(nID);
    return TRUE;
  }
  return CCmdTarget::OnCmdMsg(nID, nCode);
}

void CWinApp::CloseAllDocuments() {
  if (m_pDocManager)
    m_pDocManager->CloseAllDocuments();
}

BOOL CWinApp::SaveAllModified() { return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE; }

void CWinApp::HideApplication() {
  if (m_pMainWnd)
    m_pMainWnd->ShowWindow(SW_HIDE);
}

void CWinApp::OnWindowDestroyed(const CWnd& wnd) {
  if (m_pMainWnd != &wnd)
    return;
  // The main window is gone: the application has nothing left to do.
  m_pMainWnd = nullptr;
  AfxPostQuitMessage(0);
}

void CWinApp::OnNewDocumentOpened(CFrameWnd& frame) {
  if (!m_pMainWnd)
    m_pMainWnd = &frame;
}

int CWinApp::TakeStartupShowState(const CWnd& wnd) {
  if (m_pMainWnd != &wnd)
    return -1;
  return std::exchange(m_nCmdShow, -1);
}


BOOL CWinApp::DoPromptFileName(CString& strFileName, UINT nIDSTitle, BOOL bOpenFileDialog, CDocTemplate* pTemplate) {
  return DocManager().DoPromptFileName(strFileName, nIDSTitle, bOpenFileDialog, pTemplate);
}

// ---- start-up and shut-down ----

void AfxEnableControlContainer() {}

void AfxWinInit(int argc, char* argv[]) {
  CWinApp* pApp = AfxGetApp();
  // The caption of every message, also of one the window system's start-up may cause.
  if (pApp && pApp->m_strAppName.IsEmpty())
    AfxLoadString(IDS_APP_TITLE, pApp->m_strAppName);
  if (pApp)
    AfxSetAppTitle(pApp->m_strAppName);
  SetTerminateHandler();
  CWindowSystem& windowSystem = AfxStartWindowSystem(argc > 0 ? argv[0] : "kem");
  AfxSetMessagePresenter(windowSystem.GetMessagePresenter());

  if (pApp) {
    if (int nCmdShow = windowSystem.GetStartupShowState(); nCmdShow != -1)
      pApp->m_nCmdShow = nCmdShow;
    pApp->m_arguments = windowSystem.GetProcessArguments(argc, argv);
  }
}

void AfxWinTerm() {
  if (CWinApp* pApp = AfxGetApp()) {
    pApp->CloseAllDocuments();
    if (CWnd* pMainWnd = pApp->GetMainWnd())
      pMainWnd->DestroyWindow();
  }
  AfxSetMessagePresenter(nullptr);
  AfxWindowSystem().End();
}

BOOL AfxHasDisplay() { return AfxWindowSystem().HasDisplay(); }

void AfxReportCurrentException() {
  assert(std::current_exception());
  try {
    throw;
  } catch (const CMemoryException&) {
    ReportOutOfMemory();
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
  } catch (const CException& e) {
    AfxMessageBox(e.GetErrorMessage(), MB_ICONERROR);
  } catch (const std::exception& e) {
    AfxMessageBox(TextFromSystem(e.what()), MB_ICONERROR);
  }
}

int AfxWinMain(int argc, char* argv[]) {
  CWinApp* pApp = AfxGetApp();
  if (!pApp)
    return 1;
  AfxWinInit(argc, argv);
  // Files are read and written by relative names: in a folder the process
  // was not started in, nothing may be, neither the program's files nor its
  // settings.
  if (const CString strFolder = AfxFolderNotStartedIn(); !strFolder.IsEmpty()) {
    AfxMessageBox(FileMessageText(strFolder, MessageText(MessageId::NotTheStartingFolder)), MB_ICONERROR);
    AfxWinTerm();
    return 1;
  }
  int nReturnCode = 0;
  try {
    if (!pApp->InitInstance()) {
      if (CWnd* pMainWnd = pApp->GetMainWnd())
        pMainWnd->DestroyWindow();
      nReturnCode = pApp->ExitInstance();
    } else {
      nReturnCode = pApp->Run();
    }
  } catch (...) {
    // A file that cannot be written or memory that ran out: one message, then
    // an orderly end with a failure code.
    AfxReportCurrentException();
    nReturnCode = AbortApplication(pApp);
  }
  AfxWinTerm();
  return nReturnCode;
}
