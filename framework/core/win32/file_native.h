// CFile's state on Windows: the handle of the open file and the names of a
// replacement, for the Win32 pieces that work on an open file.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/file.h"
#include "framework/core/win32/windows_api.h"

struct CFile::CNative {
  HANDLE m_hFile = INVALID_HANDLE_VALUE;  // the handle; INVALID_HANDLE_VALUE when closed
  HANDLE m_hHeldMark = nullptr;  // a file opened for reading: the named mark that this program holds it; null when none
  bool m_bReplacing = false;   // a replacement is open
  std::wstring m_wTarget;      // the full path the new file takes (links followed)
  std::wstring m_wTempName;    // the new file's temporary full path; empty once it has the name
  bool m_bMarked = false;      // the new file is marked for deletion when its handle closes
  DWORD m_nAttributes = FILE_ATTRIBUTE_ARCHIVE;  // the attributes the new file takes
};
