// CWinApp: the application object, its start-up services and its message
// loop; AfxWinMain, the framework's main routine.
//
// A program defines exactly one object of a class derived from CWinApp and
// calls AfxWinMain from main. AfxWinMain takes the application's name from
// string 57344, starts the window system of the run (window_system.h: on
// Windows the system's windows; on Linux Qt when a display can be reached,
// otherwise the built-in headless one, with no toolkit at all), calls
// InitInstance and, when that succeeds, runs the message loop until the quit.
// Without a display message boxes are written to standard error; the window
// system's own diagnostics are always dropped, so a batch run prints nothing
// of them.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/cmd_target.h"
#include "framework/core/cstring.h"
#include "framework/ui/command_line_info.h"
#include "framework/ui/doc_template.h"
#include "framework/ui/recent_file_list.h"
#include "framework/ui/settings_store.h"
#include "framework/ui/wnd.h"

class CFrameWnd;

class CWinApp : public CCmdTarget {
  KEM_DECLARE_RUNTIME_CLASS(CWinApp)
  KEM_DECLARE_MESSAGE_MAP()

public:
  // Registers the object as the application. pszAppName nullptr: the name
  // comes from string 57344 at start-up.
  // REQUIRES: no other CWinApp exists (checked in debug builds).
  explicit CWinApp(const char* pszAppName = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The program's start-up; FALSE ends the process without a message loop.
  virtual BOOL InitInstance();
  // Runs the message loop until the quit, then ExitInstance; returns its code.
  // A start-up that left no main window has nothing to wait for and ends at once.
  int Run();
  // Writes the settings back (unless the settings were deleted) and returns
  // the exit code.
  int ExitInstance();

  // Keeps the settings in the per-user store of this organization, named
  // after the application.
  void SetRegistryKey(const char* pszRegistryKey);
  // Makes the recent-file list of nMaxMRU entries and reads it, and reads the
  // print-preview page count. The settings' place is made when missing (on
  // Linux the file, on Windows the application's key).
  void LoadStdProfileSettings(UINT nMaxMRU = 4);
  // Adds the template to the document manager (made on first use), which keeps it.
  void AddDocTemplate(std::unique_ptr<CDocTemplate> pTemplate);
  // Fills the record from the process arguments.
  void ParseCommandLine(CCommandLineInfo& rCmdInfo);
  // Carries out the record's shell command. Returns FALSE when the start-up
  // must stop (print, unregister, a document that could not be made or opened).
  BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

  // The New command: a new document through the document manager.
  void OnFileNew();
  // The Open command: the Open dialog, then the chosen file.
  void OnFileOpen();
  // The Exit command: closes the main window.
  void OnAppExit();
  // Opens the file as a document (through the document manager).
  CDocument* OpenDocumentFile(const char* lpszFileName);
  // Puts the path at the top of the recent-file list.
  void AddToRecentFileList(const CString& strPathName);
  // Closes every document (and with them their frames).
  void CloseAllDocuments();
  BOOL SaveAllModified();
  // Hides the main window at once, before a slow close.
  void HideApplication();

  // The recent-file commands are a range: taken here before the message map.
  BOOL OnCmdMsg(UINT nID, int nCode) override;

  // Reports the settings' latest problem once per process (a box, or a line
  // on standard error without a display), naming the file it concerns.
  void ReportSettingsProblem();

  // What the windows tell the application. A window is being destroyed:
  // when it is the main window, the application forgets it and has nothing
  // left to do, so the event loop is asked to end.
  void OnWindowDestroyed(const CWnd& wnd);
  // A new document has opened in its first frame: without a main window yet,
  // that frame becomes the main window.
  void OnNewDocumentOpened(CFrameWnd& frame);
  // How the window is to show the first time it shows: for the main window,
  // the start-up show state, once (used up by that call); -1 (as it is) for
  // any other window and for every later showing.
  int TakeStartupShowState(const CWnd& wnd);

  // The main window; nullptr when there is none.
  CWnd* GetMainWnd() const { return m_pMainWnd; }
  // The recent-file list; nullptr before LoadStdProfileSettings.
  CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }
  // Asks for a file name with the Open (bOpenFileDialog) or Save As dialog,
  // offering the template's filter (every template's with nullptr) and the
  // all-files filter. FALSE when the person cancels or nobody can answer.
  BOOL DoPromptFileName(CString& strFileName, UINT nIDSTitle, BOOL bOpenFileDialog, CDocTemplate* pTemplate);
  // The process arguments ParseCommandLine reads, from the first after the
  // program's name. AfxWinInit takes them from the window system.
  void SetArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }

private:
  friend void AfxWinInit(int argc, char* argv[]);

  // The settings, opened on first use.
  CSettingsStore* Store();
  // Shows the message with the name of the place the settings' latest
  // problem concerns in front (CSettingsStore::GetProblemPath).
  void ShowSettingsMessage(UINT nIDPrompt, UINT nType);
  // The document manager, made on first use.
  CDocManager& DocManager();
  // A recent-file command: opens that entry, or drops it when it fails.
  // REQUIRES: nID is the command of an entry of the list (checked in debug builds).
  void OnOpenRecentFile(UINT nID);

  CString m_strAppName;                                // the application's name: "Kem"
  CString m_strRegistryKey;                            // the organization the settings are kept under; empty: none
  CWnd* m_pMainWnd = nullptr;                          // the main window; nullptr when there is none
  int m_nCmdShow = SW_SHOWNORMAL;                      // how the main window shows first; -1 once used
  std::unique_ptr<CDocManager> m_pDocManager;          // templates and documents
  std::unique_ptr<CRecentFileList> m_pRecentFileList;  // nullptr before LoadStdProfileSettings
  int m_nNumPreviewPages = 0;                          // print preview pages; 0: the default
  std::vector<std::string> m_arguments;                // the process arguments, from the first after the program
  std::unique_ptr<CSettingsStore> m_pStore;            // the settings; opened on first use
  BOOL m_bUnregistered = FALSE;                        // the settings were deleted: nothing is written back
  BOOL m_bSettingsReported = FALSE;                    // a settings problem has been reported
};

// The application object; nullptr before it is constructed.
CWinApp* AfxGetApp();

// The framework's main routine: starts the window system and the
// application, runs it, ends the window system. Returns the process's exit
// code: the application's, or 1 when a file or memory failure ended the run
// (it was reported, the documents were closed and the settings written).
int AfxWinMain(int argc, char* argv[]);
// Chooses and starts the window system and readies the application object:
// arguments, name, message boxes, the start-up show state. Part of
// AfxWinMain; tests call it on their own. A window system that cannot start
// ends the process with one message and exit code 1, as every fatal error of
// the window system does, so this returns only with it running. From here
// on, memory that runs out where no exception may pass ends the run with one
// message and exit code 1 as well.
void AfxWinInit(int argc, char* argv[]);
// Closes what is left and ends the window system. Part of AfxWinMain.
void AfxWinTerm();

// TRUE when windows can be shown to a person: FALSE without a display (the
// headless window system; on Windows, a window station nobody sees, as a
// service's) and once the display has gone.
BOOL AfxHasDisplay();

// The controls of dialogs and forms are the framework's own and need nothing
// more.
void AfxEnableControlContainer();
