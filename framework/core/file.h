// CFile: a file of the file system, opened by name, read and written as bytes.
//
// Sharing modes are advisory locks (flock): a file opened without sharing is
// locked exclusively, so that two openers that both ask for it exclude each
// other. Creating a file for writing (modeCreate without modeNoTruncate) never
// cuts the old file short: the new contents go to a temporary file beside it,
// which Close renames over the old one. Until then readers see the old file,
// and if Close is never reached (an exception, Abort), the old file stays as
// it was and the temporary file is removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/cstring.h"
#include "framework/core/exceptions.h"
#include "framework/core/object.h"

class CFile : public CObject {
public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };

  CFile() = default;
  // Opens the file; throws CFileException naming the file as passed.
  CFile(const char* lpszFileName, UINT nOpenFlags);
  // Closes the file if still open; a replacement not yet closed is discarded.
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens the file; on failure returns FALSE and fills *pError when given.
  virtual BOOL Open(const char* lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
  // Reads up to nCount bytes; returns how many were read, 0 at the end.
  // Throws CFileException with the full path on a read error.
  virtual std::size_t Read(void* lpBuf, std::size_t nCount);
  // Writes all nCount bytes; throws CFileException with the full path.
  virtual void Write(const void* lpBuf, std::size_t nCount);
  // Finishes the file: writes out what is buffered and, for a replacement,
  // puts the new file in place of the old. Throws CFileException with the
  // full path; the file is closed (and a replacement discarded) either way.
  virtual void Close();
  // Closes without reporting anything; a replacement is discarded.
  virtual void Abort();

  std::uint64_t GetLength() const;
  BOOL IsOpen() const { return m_hFile >= 0; }
  // The system's descriptor of the open file, for mapping it or asking its
  // kind; -1 when closed. It stays the file's: never close it.
  int GetHandle() const { return m_hFile; }
  // The name as it was passed to the open.
  const CString& GetFileName() const { return m_strFileName; }
  // The full path of the file, as the user would read it.
  const CString& GetFilePath() const { return m_strFilePath; }

protected:
  // Writes out anything a derived class buffers; called by Close.
  virtual void Flush() {}
  [[noreturn]] void ThrowFileError(int nErrno) const;

  int m_hFile = -1;           // the descriptor; -1 when closed
  CString m_strFileName;      // the name as passed to the open
  CString m_strFilePath;      // the full path, for messages
  std::string m_osPath;       // the name as the system takes it
  std::string m_osTempPath;   // the temporary file of a replacement; empty otherwise
};
