// CCommandLineInfo: what the process arguments ask the start-up to do.
//
// An argument that begins with "-" is a flag. One that begins with "/" is a
// flag on Windows, always, as there "/" begins no file name a person gives
// (a path there begins with a drive or with "\\"). On Linux it is a flag only
// when it holds no other "/", since there "/" also begins every absolute
// path and no flag contains a "/": "/p" is a flag, "/home/me/doc.txt" a file.
// The leading character is dropped before the flag is compared. "pt", "p"
// and "dde" are compared case-sensitively; "Unregister", "Unregserver" and
// "Embedding" ignoring case; any other flag is ignored. The first argument
// that is not a flag is the document's file name, and the others are
// ignored. A file name turns the default "new document" into "open it".
#pragma once

#include "framework/core/cstring.h"
#include "framework/core/types.h"

class CCommandLineInfo {
public:
  enum ShellCommand {
    FileNew,         // start a new document
    FileOpen,        // open m_strFileName
    FilePrint,       // print m_strFileName
    FilePrintTo,     // print m_strFileName to the named printer
    FileDDE,         // wait for the shell's commands: no document, no window
    AppUnregister,   // delete the settings and end
  };

  // Takes one argument (without its flag character when bFlag); bLast is TRUE
  // for the last argument.
  void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

  // Whether an argument as given on the command line is a flag, by the rule
  // of the system the program runs on (above).
  static BOOL IsFlag(const char* pszArgument);

  BOOL m_bRunEmbedded = FALSE;      // "Embedding": started by another program
  ShellCommand m_nShellCommand = FileNew;  // what the start-up does
  CString m_strFileName;            // the document's file name, as the system spells it

private:
  void ParseParamFlag(const char* pszParam);
  void ParseParamNotFlag(const char* pszParam);
  void ParseLast(BOOL bLast);
};
