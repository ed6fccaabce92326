#include "framework/core/file.h"

CFile::CFile(const char* lpszFileName, UINT nOpenFlags, std::chrono::milliseconds lockWait) : CFile() {
  CFileException error(CFileException::none, 0, CString());
  if (!Open(lpszFileName, nOpenFlags, &error, lockWait))
    throw error;
}
