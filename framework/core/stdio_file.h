// CStdioFile: a text file, opened by name.
//
// Its bytes are read and written as they are, as for any CFile. The text
// mode (text_mode.h) is kept by those who handle the bytes: the line scanner
// cuts lines and ends the input at its first 0x1A byte, the input view only
// stops reading an input it does not map (a pipe, a terminal) once that byte
// has come, and the writer ends each line it writes with CR LF.
#pragma once

#include "framework/core/file.h"

class CStdioFile : public CFile {
public:
  // Opens the file as CFile does; throws CFileException naming the file as passed.
  CStdioFile(const char* lpszFileName, UINT nOpenFlags, std::chrono::milliseconds lockWait = {})
      : CFile(lpszFileName, nOpenFlags, lockWait) {}
};
