#include "framework/core/file.h"

#include <cassert>

#include "framework/core/path_name.h"
#include "framework/core/text_codec.h"

CFile::CFile(const char* lpszFileName, UINT nOpenFlags, std::chrono::milliseconds lockWait) : CFile() {
  CFileException error(CFileException::none, 0, CString());
  if (!Open(lpszFileName, nOpenFlags, &error, lockWait))
    throw error;
}

CFile::~CFile() { Abort(); }

BOOL CFile::Open(const char* lpszFileName, UINT nOpenFlags, CFileException* pError,
                 std::chrono::milliseconds lockWait) {
  assert(!(nOpenFlags & modeCreate) == !(nOpenFlags & modeWrite));
  Abort();
  m_strFileName = TextFromSystem(lpszFileName);
  m_strFilePath = TextFromSystem(AfxFullPath(CString(lpszFileName)).View());
  CFileException::Cause cause = CFileException::none;
  const int nOsError = (nOpenFlags & modeCreate) ? OpenForReplacing(lpszFileName, cause)
                                                 : OpenForReading(lpszFileName, nOpenFlags, lockWait);
  if (cause == CFileException::none && nOsError == 0)
    return TRUE;
  if (!(nOpenFlags & modeCreate) && CFileException::CauseFromOsError(nOsError) == CFileException::sharingViolation &&
      HeldByThisProgram(lpszFileName))
    cause = CFileException::heldByThisProgram;
  Abort();
  if (pError) {
    if (cause == CFileException::none)
      cause = CFileException::CauseFromOsError(nOsError);
    // A replacement that another's hold on the old file stops names the
    // file it found there by its full path, as a failure to complete it does.
    const bool bHeld = (nOpenFlags & modeCreate) && cause == CFileException::sharingViolation;
    *pError = CFileException(cause, nOsError, bHeld ? m_strFilePath : m_strFileName);
  }
  return FALSE;
}

void CFile::Close(const std::function<void()>& fnBeforeNaming) {
  assert(!fnBeforeNaming || IsReplacing() || !IsOpen());
  if (!IsOpen())
    return;
  if (!IsReplacing()) {
    if (const int nOsError = CloseReading(); nOsError != 0)
      AfxThrowFileError(nOsError, m_strFilePath);
    return;
  }
  // Written, flushed, checked, named, the naming made durable: a reader, a
  // crash or a power cut finds the old file or the whole new one.
  bool bNamed = false;
  int nOsError = FlushReplacement();
  if (nOsError == 0) {
    try {
      if (fnBeforeNaming)
        fnBeforeNaming();
    } catch (...) {
      Abort();
      throw;
    }
    nOsError = NameReplacement();
    bNamed = nOsError == 0;
    if (bNamed)
      nOsError = FlushFolder();
  }
  Abort();  // closes what is left; a named file is no longer discarded
  if (nOsError != 0 && bNamed)
    throw CFileException(CFileException::folderNotFlushed, nOsError, m_strFilePath);
  if (nOsError != 0)
    AfxThrowFileError(nOsError, m_strFilePath);
}
