/*
 * Sorts system error numbers into causes and puts failures into words. A thrown file exception
 * keeps both the cause, for code that chooses by kind, and the number, from which GetReason takes
 * the system's text.
 */
#include "framework/core/exceptions.h"

#include <cerrno>
#include <cstring>

#include "framework/core/messages.h"
#include "framework/core/text_codec.h"

// Several numbers can share a cause: ENOSPC, EDQUOT and EFBIG all give diskFull. Causes without a
// system number, such as tooLarge, are never returned here; whoever throws sets them directly.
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
    // Also the number a file lock reports when another opener still holds it.
    case EWOULDBLOCK: return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    case EIO: return hardIO;
    default: return genericException;
  }
}

CString CFileException::GetReason() const {
  switch (m_cause) {
    case invalidFile: return MessageText(MessageId::NotARegularFile);
    case changedWhileRead: return MessageText(MessageId::ChangedWhileRead);
    case tooLarge: return MessageText(MessageId::FileTooLarge);
    case folderNotFlushed: {
      CString strReason = MessageText(MessageId::FolderNotFlushed);
      if (m_nOsError != 0) {
        strReason += " (";
        strReason += TextFromSystem(std::strerror(m_nOsError)).View();
        strReason += ")";
      }
      return strReason;
    }
    default: break;
  }
  // Reached by causes without words of their own; a number of 0 has no system text to show.
  if (m_nOsError != 0)
    return TextFromSystem(std::strerror(m_nOsError));
  return MessageText(MessageId::FileErrorReason);
}

CString CFileException::GetErrorMessage() const { return FileMessageText(m_strFileName, GetReason()); }

CString CMemoryException::GetErrorMessage() const { return TextFromSystem(std::strerror(ENOMEM)); }

void AfxThrowFileErrno(int nErrno, const CString& strFileName) {
  throw CFileException(CFileException::CauseFromErrno(nErrno), nErrno, strFileName);
}

void AfxThrowMemoryException() { throw CMemoryException(); }
