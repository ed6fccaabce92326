// The system's error numbers on POSIX: errno values, their causes and words.
#include <gtest/gtest.h>

#include <cerrno>

#include "framework/core/exceptions.h"

namespace {

// Each row pairs one errno value with the cause CauseFromOsError must give it, and several values
// may share a cause: EACCES, EPERM, EROFS and EISDIR all give accessDenied. EINVAL stands for the
// values with no row of their own, which fall to genericException. A new mapping needs only a new
// row.
TEST(SystemErrorTest, ErrnoValuesMapToTheCauseThatNamesThem) {
  struct {
    int nErrno;
    CFileException::Cause cause;
    // Printed only when the row fails, to tell which of the values sharing a cause went wrong.
    const char* why;
  } cases[] = {
      {0, CFileException::none, "no error"},
      {ENOENT, CFileException::fileNotFound, "a missing file"},
      {ENOTDIR, CFileException::badPath, "a file where a folder of the path should be"},
      {ENAMETOOLONG, CFileException::badPath, "a name too long"},
      {ELOOP, CFileException::badPath, "too many links"},
      {EMFILE, CFileException::tooManyOpenFiles, "the process's descriptors are used up"},
      {ENFILE, CFileException::tooManyOpenFiles, "the system's descriptors are used up"},
      {EACCES, CFileException::accessDenied, "no rights"},
      {EPERM, CFileException::accessDenied, "not permitted (a planted link, an append-only folder)"},
      {EROFS, CFileException::accessDenied, "a read-only file system"},
      {EISDIR, CFileException::accessDenied, "a folder where a file should be"},
      {EWOULDBLOCK, CFileException::sharingViolation, "locked by another opener"},
      {ENOSPC, CFileException::diskFull, "no space left"},
      {EDQUOT, CFileException::diskFull, "the quota used up"},
      {EFBIG, CFileException::diskFull, "the file size limit"},
      {EIO, CFileException::hardIO, "the device failed"},
      {EINVAL, CFileException::genericException, "anything else"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CFileException::CauseFromOsError(c.nErrno), c.cause) << c.why;
}

// The C library's words, as a person reads them in the messages.
TEST(SystemErrorTest, TheWordsAreTheCLibrarys) {
  // The comparison is exact, so it holds only while the C library's messages are untranslated.
  EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
  // The words follow the errno, not the cause: EPERM and EACCES are both accessDenied, yet EPERM
  // must read "Operation not permitted". The file name comes first, then a colon and a space.
  EXPECT_EQ(CFileException(CFileException::accessDenied, EPERM, "in.txt").GetErrorMessage(),
            "in.txt: Operation not permitted");
  // A name given with its folder is shown with it, not cut to the last part.
  EXPECT_EQ(CFileException(CFileException::diskFull, ENOSPC, "/full/jwc_temp.txt").GetErrorMessage(),
            "/full/jwc_temp.txt: No space left on device");
}

}  // namespace
