// The system's error codes on Windows: the codes GetLastError gives, their
// causes and the system's words.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "framework/core/exceptions.h"
#include "framework/core/win32/windows_api.h"

namespace {

// Windows has many codes for one cause: each cause with the codes that give it.
TEST(SystemErrorTest, ErrorCodesMapToTheCauseThatNamesThem) {
  using Cause = CFileException::Cause;
  const std::vector<std::pair<Cause, std::vector<DWORD>>> causes = {
      {CFileException::none, {ERROR_SUCCESS}},
      // a missing file, and a missing folder on the way (as a missing file on Linux)
      {CFileException::fileNotFound, {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND}},
      {CFileException::badPath, {ERROR_INVALID_NAME, ERROR_FILENAME_EXCED_RANGE}},
      {CFileException::tooManyOpenFiles, {ERROR_TOO_MANY_OPEN_FILES}},
      // no rights, a read-only file, a folder; a write-protected medium
      {CFileException::accessDenied, {ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT}},
      // held open by another program, or a part of it locked
      {CFileException::sharingViolation, {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION}},
      // no space left, said two ways; the quota used up
      {CFileException::diskFull, {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL, 1295}},
      {CFileException::hardIO, {ERROR_CRC, ERROR_IO_DEVICE}},
      {CFileException::genericException, {ERROR_INVALID_PARAMETER}},
  };
  for (const auto& [cause, codes] : causes)
    for (DWORD nError : codes)
      EXPECT_EQ(CFileException::CauseFromOsError(static_cast<int>(nError)), cause) << nError;
}

// The system's words, on one line: no line end of their own.
TEST(SystemErrorTest, TheWordsAreTheSystemsOnOneLine) {
  for (DWORD nError : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_NOT_ENOUGH_MEMORY}) {
    const CString text = SystemErrorText(static_cast<int>(nError));
    EXPECT_FALSE(text.IsEmpty()) << nError;
    EXPECT_EQ(text.View().find_first_of("\r\n"), std::string_view::npos) << nError;
  }
  // A code the system has no words for is still named.
  EXPECT_EQ(SystemErrorText(0x2345678), "error 36984440");
}

}  // namespace
