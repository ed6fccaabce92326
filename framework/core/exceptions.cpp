#include "framework/core/exceptions.h"

#include "framework/core/messages.h"

CString CFileException::GetReason() const {
  switch (m_cause) {
    case invalidFile: return MessageText(MessageId::NotARegularFile);
    case changedWhileRead: return MessageText(MessageId::ChangedWhileRead);
    case tooLarge: return MessageText(MessageId::FileTooLarge);
    case heldByThisProgram: return MessageText(MessageId::HeldByAnotherRun);
    case folderNotFlushed: {
      CString strReason = MessageText(MessageId::FolderNotFlushed);
      if (m_nOsError != 0) {
        strReason += " (";
        strReason += SystemErrorText(m_nOsError).View();
        strReason += ")";
      }
      return strReason;
    }
    default: break;
  }
  if (m_nOsError != 0)
    return SystemErrorText(m_nOsError);
  return MessageText(MessageId::FileErrorReason);
}

CString CFileException::GetFrameworkReason() const {
  switch (m_cause) {
    case fileNotFound:
    case badPath: return MessageText(MessageId::NoFile);
    case accessDenied: return MessageText(MessageId::AccessDenied);
    case sharingViolation: return MessageText(MessageId::InUseByAnotherProgram);
    case tooManyOpenFiles: return MessageText(MessageId::TooManyOpenFiles);
    case diskFull: return MessageText(MessageId::DiskFull);
    default: return GetReason();
  }
}

CString CFileException::GetErrorMessage() const { return FileMessageText(m_strFileName, GetReason()); }

CString CMemoryException::GetErrorMessage() const { return MessageText(MessageId::OutOfMemory); }

void AfxThrowFileError(int nOsError, const CString& strFileName) {
  throw CFileException(CFileException::CauseFromOsError(nOsError), nOsError, strFileName);
}

void AfxThrowMemoryException() { throw CMemoryException(); }
