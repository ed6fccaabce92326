#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "framework/core/exceptions.h"
#include "framework/core/text_codec.h"

namespace {

TEST(ExceptionsTest, SystemErrorsMapToTheCauseThatNamesThem) {
  struct {
    int nErrno;
    CFileException::Cause cause;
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

// The message is the name, ": " and the reason: the system's words for the
// error number, or the words of a cause that no number says.
TEST(ExceptionsTest, TheMessageNamesTheFileAndTheReason) {
  struct {
    CFileException::Cause cause;
    int nErrno;
    CString message;
    const char* why;
  } cases[] = {
      {CFileException::fileNotFound, ENOENT, "in.txt: No such file or directory", "the system's text"},
      {CFileException::accessDenied, EPERM, "in.txt: Operation not permitted", "the number decides, not the cause"},
      {CFileException::invalidFile, 0, TextFromUtf8("in.txt: 通常のファイルではありません"),
       "no number says this: the cause's words, as code page 932 text"},
      {CFileException::genericException, 0, "in.txt: file error", "a cause without words of its own"},
      {CFileException::changedWhileRead, 0, TextFromUtf8("in.txt: 読み込み中に変更されました"),
       "another program changed the input"},
      {CFileException::tooLarge, 0, TextFromUtf8("in.txt: ファイルが大きすぎます"), "larger than the program takes"},
      {CFileException::folderNotFlushed, EIO,
       TextFromUtf8("in.txt: 新しいファイルに置き換えましたが、フォルダをディスクに書き込めません (Input/output error)"),
       "the new file is in place: said first, the system's words after it"},
  };
  for (const auto& c : cases) {
    CFileException e(c.cause, c.nErrno, "in.txt");
    EXPECT_EQ(e.GetErrorMessage(), c.message) << c.why;
    EXPECT_EQ(CString("in.txt: ") + e.GetReason(), c.message) << c.why;
  }
}

TEST(ExceptionsTest, TheThrowHelpersThrowWhatTheHandlerCatches) {
  try {
    AfxThrowFileError(ENOSPC, "/full/jwc_temp.txt");
    FAIL() << "nothing was thrown";
  } catch (const CException& e) {
    const auto* pFileError = dynamic_cast<const CFileException*>(&e);
    ASSERT_NE(pFileError, nullptr);
    EXPECT_EQ(pFileError->m_cause, CFileException::diskFull);
    EXPECT_EQ(pFileError->m_nOsError, ENOSPC);
    EXPECT_EQ(pFileError->m_strFileName, "/full/jwc_temp.txt");
    EXPECT_EQ(e.GetErrorMessage(), "/full/jwc_temp.txt: No space left on device");
  }
  try {
    AfxThrowMemoryException();
    FAIL() << "nothing was thrown";
  } catch (const CException& e) {
    EXPECT_NE(dynamic_cast<const CMemoryException*>(&e), nullptr);
    EXPECT_EQ(e.GetErrorMessage(), "Cannot allocate memory");
  }
}

}  // namespace
