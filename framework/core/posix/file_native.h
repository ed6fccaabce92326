// CFile's state on POSIX: the descriptors of the open file and of a
// replacement's folder, for the POSIX pieces that work on an open file.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/file.h"

struct CFile::CNative {
  int m_hFile = -1;            // the descriptor; -1 when closed
  std::string m_osPath;        // the name as the system takes it
  bool m_bReplacing = false;   // a replacement is open
  bool m_bHadOldFile = false;  // the name held a file when the replacement was opened
  int m_hFolder = -1;          // the folder the new file goes in; -1 when none
  std::string m_osTarget;      // the name in m_hFolder the new file takes (symbolic links followed)
  std::string m_osTempName;    // the named temporary file in m_hFolder; empty when the new file has no name
  int m_nTempSlot = -1;        // its entry among the names a signal removes
  std::uint64_t m_nWritten = 0;       // bytes written to the replacement
  std::uint64_t m_nWrittenBack = 0;   // of those, how many the disk has been asked to take
};
