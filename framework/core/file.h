// CFile: a file of the file system, opened by name, read and written as bytes.
//
// Sharing modes are advisory locks (flock) on the file opened: shareDenyWrite
// takes a shared one, shareCompat and shareExclusive an exclusive one,
// so that two openers that both ask for a file exclude each other; an open
// that finds the file locked against it fails (sharingViolation), at once or
// after waiting as long as the opener allows for the lock to be let go. A
// replacement (below) locks nothing of the old file: the new file is one of
// its own, and its sharing mode has no effect.
//
// Opening waits for no other process but for such a lock: a FIFO is opened
// without waiting for its other end. A FIFO opened for reading is read as it
// is: while a writer is connected a read waits for its data, and with no
// writer connected it reads as the end of the input (an empty input when no
// writer came).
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
// A failure to write the folder to disk, the one failure that comes after the
// name is in place, has a cause of its own (folderNotFlushed).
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
//   - On a file system without unnamed files the new file has a hidden
//     temporary name from the open on; a catchable signal that ends the
//     process removes it first. There an append-only folder is refused, since
//     the hidden name could not be removed from it. SIGKILL or a power cut in
//     the instant between naming and renaming can leave a complete new file
//     under such a name in the same way.
//   - A temporary name is ".name.kem-N-XXXXXX": N is the number of the file
//     itself (its inode), XXXXXX six random letters or digits. A later
//     replacement of the same name removes a file left under such a name only
//     when the number in the name is the file's own, the file belongs to this
//     user, and no replacement holds it locked (every live one does): a file
//     that another program named, whatever its name, is never removed. A file
//     system whose file numbers change under a file (FAT across a remount) may
//     keep such a leftover. So may a kill in the instant after a file without
//     unnamed files was created, before it took its number: an empty
//     ".name.kem-0-XXXXXX".
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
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
  // Opens the file as Open does; throws CFileException naming the file as passed.
  CFile(const char* lpszFileName, UINT nOpenFlags, std::chrono::milliseconds lockWait = {});
  // Closes the file if still open; a replacement not yet closed is discarded.
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens the file; on failure returns FALSE and fills *pError when given.
  // A file opened for reading that another holds locked against the sharing
  // mode is waited for up to lockWait; locked still, the open fails
  // (sharingViolation). Anything but a regular file where a replacement
  // should go fails with the cause invalidFile.
  // REQUIRES: modeWrite and modeCreate come together (checked in debug builds).
  BOOL Open(const char* lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr,
            std::chrono::milliseconds lockWait = {});
  // Reads up to nCount bytes; returns how many were read, 0 at the end.
  // Throws CFileException with the full path on a read error.
  std::size_t Read(void* lpBuf, std::size_t nCount);
  // Writes all nCount bytes; throws CFileException with the full path.
  void Write(const void* lpBuf, std::size_t nCount);
  // Finishes the file: for a replacement, writes the new file to disk, calls
  // fnBeforeNaming when one is given, puts the new file in place of the old
  // one and writes the folder to disk. What fnBeforeNaming throws passes on
  // and the replacement is discarded: it is the last word on whether the new
  // file may take the name. Throws CFileException with the full path (cause
  // folderNotFlushed when the new file is in place and only the folder could
  // not be written to disk); the file is closed either way, and a replacement
  // that did not take the name is discarded.
  // REQUIRES: no fnBeforeNaming for a file opened for reading.
  void Close(const std::function<void()>& fnBeforeNaming = {});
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
  // Writes the new file to disk, asks fnBeforeNaming, names it and writes
  // the folder to disk; returns 0 or the system error number, with *pNamed
  // telling whether the new file has the name.
  int CommitReplacement(const std::function<void()>& fnBeforeNaming, bool* pNamed);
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
