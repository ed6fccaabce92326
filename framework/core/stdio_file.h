// CStdioFile: a text file, opened by name.
//
// Its bytes are read and written as they are, as for any CFile. The text
// mode (text_mode.h) is kept by those who handle the bytes: the input view
// ends an input at its first 0x1A byte, and the program cuts lines and ends
// each line it writes by the rules stated there.
#pragma once

#include "framework/core/file.h"

class CStdioFile : public CFile {
public:
  // Opens the file as CFile does; throws CFileException naming the file as passed.
  CStdioFile(const char* lpszFileName, UINT nOpenFlags, std::chrono::milliseconds lockWait = {})
      : CFile(lpszFileName, nOpenFlags, lockWait) {}
};
