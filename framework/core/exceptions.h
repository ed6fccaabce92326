// The framework's exception classes.
//
// Failures travel as C++ exceptions of these classes, thrown by value and
// caught by reference. CFileException says which file failed and why;
// CMemoryException says that an allocation failed.
#pragma once

#include "framework/core/cstring.h"
#include "framework/core/object.h"

// The system's words for one of its error numbers (code page 932 text). Each
// backend has its own (posix/, win32/).
CString SystemErrorText(int nOsError);

class CException : public CObject {
public:
  ~CException() override = default;
  // One line for a person: what failed and why.
  virtual CString GetErrorMessage() const = 0;

protected:
  CException() = default;
  CException(const CException&) = default;
  CException& operator=(const CException&) = default;
};

class CFileException : public CException {
public:
  enum Cause {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,  // no system error: a FIFO, a socket or a device where a regular file was expected
    hardIO,
    sharingViolation,
    diskFull,
    changedWhileRead,  // no system error: another program changed the file while it was read
    tooLarge,          // no system error: the file is larger than the program can take
    folderNotFlushed,  // the replacement is in place, but its folder could not be written to disk
    heldByThisProgram,  // no system error: another run of this program holds the file against the open
  };

  CFileException(Cause cause, int nOsError, const CString& strFileName)
      : m_cause(cause), m_nOsError(nOsError), m_strFileName(strFileName) {}

  // The reason in words: the system's text for m_nOsError; the words of
  // the causes that no number says (invalidFile, changedWhileRead, tooLarge,
  // heldByThisProgram),
  // or "file error" for any other cause without a number. A folder not
  // flushed says that the new file is in place, with the system's text in
  // brackets.
  CString GetReason() const;
  // The reason as the framework words a failed open or save of a document:
  // its own words for the causes a person meets most (no such file, no
  // rights, in use, too many open files, a full disk), GetReason for the rest.
  CString GetFrameworkReason() const;
  // FileMessageText of the file name and the reason.
  CString GetErrorMessage() const override;

  // The cause that best describes a system error number.
  static Cause CauseFromOsError(int nOsError);

  Cause m_cause;          // what kind of failure
  int m_nOsError;         // the system's error number (errno; on Windows GetLastError's); 0 when there is none
  CString m_strFileName;  // the name as passed to the open, or the full path after it
};

class CMemoryException : public CException {
public:
  CString GetErrorMessage() const override;
};

// A message about a file, in the one form every such message takes: the
// file's name, ": " and what happened to it (code page 932 texts).
inline CString FileMessageText(const CString& strFileName, const CString& strText) {
  return strFileName + ": " + strText;
}

// Throws CFileException with the cause derived from the system error number.
[[noreturn]] void AfxThrowFileError(int nOsError, const CString& strFileName);
[[noreturn]] void AfxThrowMemoryException();
