#include "framework/ui/win_app.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cassert>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "framework/core/command_ids.h"
#include "framework/core/exceptions.h"
#include "framework/core/message_box.h"
#include "framework/core/text_codec.h"
#include "framework/ui/dialog_template.h"
#include "framework/ui/frame_wnd.h"
#include "framework/ui/qt_support.h"
#include "framework/ui/resources.h"
#include "framework/ui/translations.h"

KEM_IMPLEMENT_RUNTIME_CLASS(CWinApp, CCmdTarget)

namespace {

CWinApp* g_pApp = nullptr;               // the application object
BOOL g_bHasDisplay = FALSE;              // windows reach a person
std::unique_ptr<QApplication> g_pQtApp;  // Qt's application object while the framework runs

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
    default: return IDP_SETTINGS_NOT_WRITTEN;
  }
}

// Shows message boxes as real dialogs, owned by the main window while it is shown.
class CWindowedMessagePresenter : public CMessagePresenter {
public:
  int Present(const CString& strCaption, const CString& strText, UINT nType) override {
    // Once the display has gone, messages go where they go without one.
    if (!AfxHasDisplay())
      return m_standardError.Present(strCaption, strText, nType);
    QMessageBox box;
    box.setWindowTitle(ToQString(strCaption));
    box.setText(ToQString(strText));
    box.setTextFormat(Qt::PlainText);
    switch (nType & 0xF0) {
      case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    struct Answer {
      QMessageBox::StandardButton button;
      int nResult;
    };
    std::vector<Answer> answers;
    switch (nType & 0x0F) {
      case MB_OKCANCEL: answers = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
      case MB_YESNO: answers = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
      case MB_YESNOCANCEL:
        answers = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
      default: answers = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Answer& answer : answers)
      buttons |= answer.button;
    box.setStandardButtons(buttons);
    CWnd* pMainWnd = AfxGetMainWnd();
    HWND hOwner = pMainWnd && pMainWnd->IsWindowVisible() ? pMainWnd->m_hWnd : nullptr;
    if (CWnd* pOwner = CWnd::FromHandle(hOwner))
      pOwner->EnableWindow(FALSE);
    bool bDisplayLost = false;
    AfxRunModalDialog(&box, &bDisplayLost);
    if (CWnd* pOwner = CWnd::FromHandle(hOwner))
      pOwner->EnableWindow(TRUE);
    // The display went away before anyone answered: the message must not be lost.
    if (bDisplayLost)
      return m_standardError.Present(strCaption, strText, nType);
    QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const Answer& answer : answers)
      if (answer.button == clicked)
        return answer.nResult;
    // Closed by Escape or the close box.
    return answers.size() == 1 ? IDOK : IDCANCEL;
  }

private:
  CStandardErrorPresenter m_standardError;  // for messages after the display has gone
};

CWindowedMessagePresenter g_windowedPresenter;

// Platforms whose windows no person sees.
bool IsHeadlessPlatform(const QString& name) {
  return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

// The display has gone while the application ran: Qt may handle no event of
// its any more, so what is queued (the batch run's close request) is
// delivered directly; a window still open is closed as at the end of a
// session; then the loop is over.
void EndWithoutDisplay(CWinApp* pApp) {
  QCoreApplication::sendPostedEvents();
  if (!AfxIsQuitting() && pApp->m_pMainWnd) {
    pApp->m_pMainWnd->SendMessage(WM_CLOSE);
    QCoreApplication::sendPostedEvents();
  }
  if (!AfxIsQuitting()) {
    AfxPostQuitMessage(0);
    QCoreApplication::sendPostedEvents();
  }
}

// Ends the run after a failure nobody handled: what is open is closed, the
// settings are still written.
int AbortApplication(CWinApp* pApp) {
  try {
    pApp->CloseAllDocuments();
    if (pApp->m_pMainWnd)
      pApp->m_pMainWnd->DestroyWindow();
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
  if (!AfxIsDisplayWatched()) {
    if (!AfxIsQuitting())
      QApplication::exec();
  } else if (!AfxPumpEventsUntil(AfxIsQuitting)) {
    EndWithoutDisplay(this);
  }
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
    if (!bSaved)
      ReportSettingsProblem(SettingsPrompt(m_pStore->GetProblem()));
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
    ReportSettingsProblem(SettingsPrompt(pStore->GetProblem()));
  if (nMaxMRU != 0) {
    m_pRecentFileList = std::make_unique<CRecentFileList>(ID_FILE_MRU_FILE1, kRecentFileSection, kRecentFileEntry,
                                                          static_cast<int>(nMaxMRU), kRecentFileDisplayLength);
    m_pRecentFileList->ReadList(*pStore);
  }
  m_nNumPreviewPages = pStore->GetInt(kSettingsSection, kPreviewPagesEntry, 0);
  if (pStore->ReadFailed())
    ReportSettingsProblem(IDP_SETTINGS_NOT_READ);
}

void CWinApp::ReportSettingsProblem(UINT nIDPrompt) {
  if (m_bSettingsReported)
    return;
  m_bSettingsReported = TRUE;
  CString strText;
  AfxLoadString(nIDPrompt, strText);
  const std::string& path = Store()->GetFilePath();
  AfxMessageBox(path.empty() ? strText : FileMessageText(TextFromSystem(path), strText), MB_ICONWARNING);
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
      // No file type was registered with the desktop, so only the settings go.
      BOOL bDeleted = Store()->DeleteAll();
      m_bUnregistered = TRUE;
      if (!rCmdInfo.m_bRunEmbedded) {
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

// ---- start-up and shut-down ----

BOOL AfxHasDisplay() { return g_bHasDisplay && !AfxIsDisplayLost(); }

void AfxEnableControlContainer() {}

void AfxWinInit(int argc, char* argv[]) {
  CWinApp* pApp = AfxGetApp();
  // The caption of every message, also of one Qt's start-up may cause.
  if (pApp && pApp->m_strAppName.IsEmpty())
    AfxLoadString(IDS_APP_TITLE, pApp->m_strAppName);
  if (pApp)
    AfxSetAppTitle(pApp->m_strAppName);
  AfxSetFailureHandlers();
  if (!g_pQtApp) {
    AfxChoosePlatform();
    // Qt sees only the program's name: the arguments are the program's, and
    // Qt would take some of them ("-style", "-platform") for itself. A Qt
    // that cannot start ends the process through the failure handlers.
    static std::string programName = argc > 0 ? argv[0] : "kem";
    static char* qtArgv[] = {programName.data(), nullptr};
    static int qtArgc = 1;
    g_pQtApp = std::make_unique<QApplication>(qtArgc, qtArgv);
  }
  QApplication::setQuitOnLastWindowClosed(false);
  AfxWatchDisplay();
  g_bHasDisplay = !IsHeadlessPlatform(QGuiApplication::platformName());
  RegisterDialogFontSubstitutes();
  InstallQtTranslations();
  AfxSetMessagePresenter(g_bHasDisplay ? &g_windowedPresenter : nullptr);

  if (pApp)
    pApp->m_arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void AfxWinTerm() {
  if (CWinApp* pApp = AfxGetApp()) {
    pApp->CloseAllDocuments();
    if (pApp->m_pMainWnd)
      pApp->m_pMainWnd->DestroyWindow();
  }
  AfxSetMessagePresenter(nullptr);
  if (g_pQtApp) {
    // Widgets of destroyed windows wait for deletion on the event queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_pQtApp.reset();
  }
}

int AfxWinMain(int argc, char* argv[]) {
  CWinApp* pApp = AfxGetApp();
  if (!pApp)
    return 1;
  AfxWinInit(argc, argv);
  int nReturnCode = 0;
  try {
    if (!pApp->InitInstance()) {
      if (pApp->m_pMainWnd)
        pApp->m_pMainWnd->DestroyWindow();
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
