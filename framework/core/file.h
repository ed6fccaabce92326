// CFile: a file of the file system, opened by name, read and written as bytes.
//
// Sharing modes are advisory locks (flock) on the file opened: shareDenyWrite
// takes a shared one, shareCompat and shareExclusive an exclusive one,
// so that two openers that both ask for a file exclude each other; an open
// that finds the file locked against it fails at once (sharingViolation). A
// replacement (below) locks nothing of the old file: the new file is one of
// its own, and its sharing mode has no effect.
//
// Opening never waits for another process: a FIFO is opened without waiting
// for its other end. A FIFO opened for reading is read as it is: while a
// writer is connected a read waits for its data, and with no writer connected
// it reads as the end of the input (an empty input when no writer came).
//
// A file is opened for reading (modeRead) or for writing (modeCreate |
// modeWrite). Opening for writing replaces the file and never cuts the old
// file short. The new contents go to a file that has no name yet, in the
// folder of the file being replaced; Close writes it to disk,
// gives it the name in one atomic step and writes the folder to disk, so that
// readers, a crash or a power cut see the old file or the new one, never a
// part. If Close is never reached (an exception, Abort, a signal that ends the
// process, even SIGKILL) the old file stays as it was and the new one goes
// with the process, unnamed; only where no unnamed file can be made does it
// have a name before Close, and how that one goes is the last detail below.
// Details of the replacement:
//   - A symbolic link in place of the name is followed (hop by hop, as the
//     system follows links when it opens a name for writing) and its target is
//     replaced in the target's folder; the link stays. A link in a sticky
//     folder that others may write (such as /tmp) is followed only when this
//     user owns it or the folder's owner does; otherwise the open fails with
//     EPERM. A link to a missing file creates that file.
//   - The new file keeps the old file's permission bits (set-user-ID and
//     set-group-ID are dropped, as writing to a file drops them), and its owner
//     and group as far as this user may set them. A new file gets 0666 less the
//     umask (or the folder's default ACL).
//   - An old file that this user may not write, a folder or old file whose
//     names cannot be replaced (append-only, immutable), and anything but a
//     regular file in place of the name (a FIFO, a socket, a device) make the
//     open fail before anything is created; a FIFO is never opened.
//   - Another hard link to the old file keeps the old contents.
//   - On a file system without unnamed files the new file is a hidden
//     ".name.XXXXXX" from the open on; a catchable signal that ends the process
//     removes it first, and a later replacement of the same name removes one
//     that SIGKILL or a power cut left (any such name of this user that no
//     replacement holds locked). There an append-only folder is refused, since
//     the hidden name could not be removed from it.
//     SIGKILL or a power cut in the instant between naming and renaming can
//     leave such a complete file in the same way; it goes the same way.
#pragma once

#include <cstddef>
#include <string>

#include "framework/core/cstring.h"
#include "framework/core/exceptions.h"
#include "framework/core/object.h"

class CFile : public CObject {
public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    modeCreate = 0x1000,
  };

  CFile() = default;
  // Opens the file; throws CFileException naming the file as passed.
  CFile(const char* lpszFileName, UINT nOpenFlags);
  // Closes the file if still open; a replacement not yet closed is discarded.
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens the file; on failure returns FALSE and fills *pError when given.
  // Anything but a regular file where a replacement should go fails with the
  // cause invalidFile.
  // REQUIRES: modeWrite and modeCreate come together (checked in debug builds).
  BOOL Open(const char* lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
  // Reads up to nCount bytes; returns how many were read, 0 at the end.
  // Throws CFileException with the full path on a read error.
  std::size_t Read(void* lpBuf, std::size_t nCount);
  // Writes all nCount bytes; throws CFileException with the full path.
  void Write(const void* lpBuf, std::size_t nCount);
  // Finishes the file: for a replacement, writes the new file to disk, puts
  // it in place of the old one and writes the folder to disk. Throws
  // CFileException with the full path; the file is closed (and a replacement
  // discarded) either way.
  void Close();
  // Closes without reporting anything; a replacement is discarded.
  void Abort();

  // The system's descriptor of the open file, for mapping it or asking its
  // kind; -1 when closed. It stays the file's: never close it.
  int GetHandle() const { return m_hFile; }
  // The full path of the file, as the user would read it.
  const CString& GetFilePath() const { return m_strFilePath; }

private:
  [[noreturn]] void ThrowFileError(int nErrno) const;
  // The open of a replacement; returns 0 or the cause's system error number.
  int OpenReplacement(CFileException::Cause& cause);
  // Writes the new file to disk and names it; returns 0 or the system error number.
  int CommitReplacement();
  // Asks the disk to start taking a replacement's bytes written so far.
  void StartWriteback();
  // Drops the temporary name once it is gone (renamed or removed): a signal
  // no longer removes it.
  void ForgetTempName();

  int m_hFile = -1;            // the descriptor; -1 when closed
  CString m_strFileName;       // the name as passed to the open, for the open's failures
  CString m_strFilePath;       // the full path, for messages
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
