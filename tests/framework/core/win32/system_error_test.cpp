// The system's error codes on Windows: the codes GetLastError gives, their
// causes and the system's words.
#include <gtest/gtest.h>

#include "framework/core/exceptions.h"
#include "framework/core/win32/windows_api.h"

namespace {

TEST(SystemErrorTest, ErrorCodesMapToTheCauseThatNamesThem) {
  struct {
    DWORD nError;
    CFileException::Cause cause;
    const char* why;
  } cases[] = {
      {ERROR_SUCCESS, CFileException::none, "no error"},
      {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound, "a missing file"},
      {ERROR_PATH_NOT_FOUND, CFileException::fileNotFound, "a missing folder on the way, as a missing file on Linux"},
      {ERROR_INVALID_NAME, CFileException::badPath, "a name the system cannot take"},
      {ERROR_FILENAME_EXCED_RANGE, CFileException::badPath, "a name too long"},
      {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles, "the handles are used up"},
      {ERROR_ACCESS_DENIED, CFileException::accessDenied, "no rights, a read-only file, a folder"},
      {ERROR_WRITE_PROTECT, CFileException::accessDenied, "a write-protected medium"},
      {ERROR_SHARING_VIOLATION, CFileException::sharingViolation, "held open by another program"},
      {ERROR_LOCK_VIOLATION, CFileException::sharingViolation, "a part locked by another program"},
      {ERROR_DISK_FULL, CFileException::diskFull, "no space left"},
      {ERROR_HANDLE_DISK_FULL, CFileException::diskFull, "no space left, said otherwise"},
      {1295, CFileException::diskFull, "the quota used up"},
      {ERROR_CRC, CFileException::hardIO, "the medium failed"},
      {ERROR_IO_DEVICE, CFileException::hardIO, "the device failed"},
      {ERROR_INVALID_PARAMETER, CFileException::genericException, "anything else"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CFileException::CauseFromOsError(static_cast<int>(c.nError)), c.cause) << c.why;
}

// The system's words, on one line: no line end of their own.
TEST(SystemErrorTest, TheWordsAreTheSystemsOnOneLine) {
  for (DWORD nError : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_NOT_ENOUGH_MEMORY}) {
    const CString text = SystemErrorText(static_cast<int>(nError));
    EXPECT_FALSE(text.IsEmpty()) << nError;
    EXPECT_EQ(text.View().find_first_of("\r\n"), std::string_view::npos) << nError;
  }
  EXPECT_EQ(CMemoryException().GetErrorMessage(), SystemErrorText(ERROR_NOT_ENOUGH_MEMORY));
  // A code the system has no words for is still named.
  EXPECT_EQ(SystemErrorText(0x2345678), "error 36984440");
}

}  // namespace
