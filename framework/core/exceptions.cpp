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
<<<<<<< HEAD
  switch (m_cause) {
    case fileNotFound: return MessageText(MessageId::FileNotFoundReason);
    case accessDenied: return MessageText(MessageId::AccessDeniedReason);
    case sharingViolation: return MessageText(MessageId::InUseReason);
    case diskFull: return MessageText(MessageId::DiskFullReason);
    case hardIO: return MessageText(MessageId::InputOutputReason);
    // No system error number says this: a FIFO, a socket or a device where a
    // regular file was expected.
    case invalidFile: return MessageText(MessageId::NotARegularFile);
    default: return MessageText(MessageId::FileErrorReason);
  }
=======
  // Every other failure comes with the system's number.
  if (m_cause == invalidFile)
    return TextFromUtf8("通常のファイルではありません");
  return CString("file error");
>>>>>>> fw4
}

CString CFileException::GetErrorMessage() const { return m_strFileName + ": " + GetReason(); }

CString CMemoryException::GetErrorMessage() const { return TextFromSystem(std::strerror(ENOMEM)); }

void AfxThrowFileErrno(int nErrno, const CString& strFileName) {
  throw CFileException(CFileException::CauseFromErrno(nErrno), nErrno, strFileName);
}

void AfxThrowMemoryException() { throw CMemoryException(); }
