// CFile: a file of the file system, opened by name, read and written as bytes.
//
// Sharing modes keep other openers away while the file is open:
// shareDenyWrite lets others read but not write it, shareCompat and
// shareExclusive let no other opener that asks for a mode have it. An open
// that finds the file held against it fails (sharingViolation), at once or
// after waiting as long as the opener allows for the other to let it go. A
// replacement (below) holds nothing of the old file: the new file is one of
// its own, and its sharing mode has no effect. How each system keeps the
// modes (advisory locks on Linux, the system's share modes on Windows) is
// said where the backend does it (posix/file.cpp, win32/file.cpp).
//
// Opening waits for no other process but for such a sharing mode: a FIFO is
// opened without waiting for its other end, and read as it is (a read waits
// for a connected writer's data; no writer reads as the end of the input).
//
// A file is opened for reading (modeRead) or for writing (modeCreate |
// modeWrite). Opening for writing replaces the file and never cuts the old
// file short. The new contents go to a file of their own in the folder of
// the file being replaced; Close writes it to disk, puts it in place of the
// old one in one step and makes that step durable, so that readers, a crash
// or a power cut see the old file or the new one, never a part. If Close is
// never reached (an exception, Abort, the end of the process) the old file
// stays as it was and the new one is not left behind, as far as the system
// allows (each backend says what a kill or a power cut can leave; a later
// replacement of the name removes it by the proof of temp_name.h). A failure to make the step durable, the one
// failure that comes after the new file is in place, has a cause of its own
// (folderNotFlushed). The new file keeps what the old one had of
// permissions and attributes as far as the system and this user allow (each
// backend says what); anything but a regular file in place of the name (a
// FIFO, a socket, a device, a folder) makes the open fail before anything is
// created.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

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

  CFile();
  // Opens the file as Open does; throws CFileException naming the file as passed.
  CFile(const char* lpszFileName, UINT nOpenFlags, std::chrono::milliseconds lockWait = {});
  // Closes the file if still open; a replacement not yet closed is discarded.
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens the file; on failure returns FALSE and fills *pError when given,
  // naming the file as passed (a replacement that another's hold on the old
  // file stops, sharingViolation, names it by its full path, as a failure
  // to complete it does). The name is the system's (UTF-8 on Windows). A
  // file opened for reading that another holds against the sharing mode is
  // waited for up to lockWait; held still, the open fails
  // (sharingViolation), or with the cause heldByThisProgram when the system
  // tells that the holder is another process of this same program. Where a
  // replacement should go, a FIFO, a socket or a device fails with the cause
  // invalidFile, and a folder with accessDenied.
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
  // one and makes that durable. What fnBeforeNaming throws passes on and the
  // replacement is discarded: it is the last word on whether the new file
  // may take the name. Throws CFileException with the full path (cause
  // folderNotFlushed when the new file is in place and only the last step
  // of making it durable failed); the file is closed either way, and a
  // replacement that did not take the name is discarded.
  // REQUIRES: no fnBeforeNaming for a file opened for reading.
  void Close(const std::function<void()>& fnBeforeNaming = {});
  // Closes without reporting anything; a replacement is discarded.
  void Abort();

  // The full path of the file, as every message shows it (AfxFullPath).
  const CString& GetFilePath() const { return m_strFilePath; }

  // The backend's state of the open file (its system handles), defined by
  // the backend for its own pieces (the input view maps the file through it).
  struct CNative;
  CNative& GetNative() const { return *m_pNative; }

private:
  struct CNativeDeleter {
    void operator()(CNative* pNative) const noexcept;
  };

  // The backend's steps (posix/file.cpp, win32/file.cpp); each returns 0 or
  // the system's error number.
  // Opens the file for reading, held against others as the sharing mode
  // says, waiting up to lockWait for another's hold on it to end.
  int OpenForReading(const char* lpszFileName, UINT nOpenFlags, std::chrono::milliseconds lockWait);
  // Opens a replacement of the file; the cause invalidFile, with no error
  // number, for a FIFO, a socket or a device in the file's place (a folder
  // there gives the system's error number for access denied).
  int OpenForReplacing(const char* lpszFileName, CFileException::Cause& cause);
  // The steps of Close for a replacement, in the order it takes them, with
  // the check before naming between the first two: the new file's contents
  // written to disk; the new file put in place of the old one in one step
  // (on failure the old file stays in place); that step made durable.
  int FlushReplacement();
  int NameReplacement();
  int FlushFolder();
  // Closes a file opened for reading.
  int CloseReading();
  // After an open for reading that the sharing mode kept out: true when the
  // system tells that the holder is another process of this same program
  // (false when it cannot tell).
  bool HeldByThisProgram(const char* lpszFileName) const;
  bool IsOpen() const noexcept;
  bool IsReplacing() const noexcept;

  CString m_strFileName;               // the name as passed to the open, for the open's failures
  CString m_strFilePath;               // the full path (AfxFullPath), for messages
  std::unique_ptr<CNative, CNativeDeleter> m_pNative;  // the backend's state; always there
};

// Whether the way to the folder passes only symbolic links that a
// replacement would follow: on Linux each link in the parts of its absolute
// path, and in the paths the links lead to, is judged by the rule for links
// in shared folders (a link in a sticky folder that others may write, such
// as /tmp, only when this user or the folder's owner owns it); Windows has
// no such rule, and every way passes. Returns 0 when each link may be
// followed, else the system's error number (on Linux EPERM for a link the
// rule refuses, ELOOP after 40 links); a part that does not exist ends the
// check with 0, since what is made there later is made by this user. For
// files kept under folders a person names, such as the settings file: a
// folder reached through a link that another user planted in /tmp is no
// folder of this user's.
int AfxCheckLinksOnTheWay(const char* pszFolder);
