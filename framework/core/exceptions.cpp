#include "framework/core/exceptions.h"

#include <cerrno>
#include <cstring>

#include "framework/core/messages.h"
#include "framework/core/text_codec.h"

CFileException::Cause CFileException::CauseFromErrno(int nErrno) {
  switch (nErrno) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return accessDenied;
    case EWOULDBLOCK: return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    case EIO: return hardIO;
    default: return genericException;
  }
}

CString CFileException::GetReason() const {
  if (m_nOsError != 0)
    return TextFromSystem(std::strerror(m_nOsError));
  // Every other failure comes with the system's number.
  if (m_cause == invalidFile)
    return MessageText(MessageId::NotARegularFile);
  return MessageText(MessageId::FileErrorReason);
}

CString CFileException::GetErrorMessage() const { return FileMessageText(m_strFileName, GetReason()); }

CString CMemoryException::GetErrorMessage() const { return TextFromSystem(std::strerror(ENOMEM)); }

void AfxThrowFileErrno(int nErrno, const CString& strFileName) {
  throw CFileException(CFileException::CauseFromErrno(nErrno), nErrno, strFileName);
}

void AfxThrowMemoryException() { throw CMemoryException(); }
