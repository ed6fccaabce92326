// CKemApp: Kem as an application. Its start-up is the framework's ordinary
// single-document start-up followed by the batch run: once the first
// document's window exists, it hides the window, converts "temp.txt" into
// "jwc_temp.txt" and asks the window to close, so the process ends by itself.
#pragma once

#include "framework/ui/win_app.h"

class CKemApp : public CWinApp {
  KEM_DECLARE_MESSAGE_MAP()

public:
  // The start-up, step by step: RegisterServices, ProcessCommandLine, then,
  // when the framework's start-up succeeded, RunBatch. FALSE when the
  // framework's start-up stopped (printing, unregistering, a document that
  // could not be made or opened).
  BOOL InitInstance() override;

  // The start-up's registrations, made once per process: the settings (with
  // the recent-file list) under kSettingsOrganization, and the one document
  // template. The window tests and the tools take this step as the start-up does.
  void RegisterServices();
  // Parses the arguments and carries out their shell command: for an ordinary
  // start, the first document and its main window. FALSE as InitInstance.
  BOOL ProcessCommandLine();
  // Hides the main window, converts once and posts the close request. Without
  // a main window (started for the shell's commands) it converts only.
  // Failures leave as the framework's exceptions: the output file that cannot
  // be written, an input changed while it was used or too large, memory
  // that runs out.
  void RunBatch();

  // The About command: shows the About box modally.
  void OnAppAbout();
};

// The application object.
extern CKemApp theApp;
