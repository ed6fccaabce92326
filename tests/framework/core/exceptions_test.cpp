/*
 * Checks what the framework's exceptions say and carry. A table builds file exceptions directly
 * and compares both the whole message and the bare reason with the expected words; then the throw
 * helpers are called and their exceptions examined through the base class. The system's words are
 * fetched at run time, so no expectation spells them out.
 */
#include "framework/core/exceptions.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/messages.h"
#include "framework/core/text_codec.h"

namespace {

// Some number the system gives for a failure; what it means differs by system.
constexpr int kSomeSystemError = 5;

// The message is the name, ": " and the reason: the system's words for the
// error number, or the words of a cause that no number says.
TEST(ExceptionsTest, TheMessageNamesTheFileAndTheReason) {
  const CString systemWords = SystemErrorText(kSomeSystemError);
  // With no system text the expected message would shrink to "in.txt: ", and a lost reason would
  // pass unnoticed.
  ASSERT_FALSE(systemWords.IsEmpty());
  struct {
    CFileException::Cause cause;
    int nOsError;
    CString message;
    const char* why;
  } cases[] = {
      {CFileException::fileNotFound, kSomeSystemError, CString("in.txt: ") + systemWords, "the system's text"},
      {CFileException::accessDenied, kSomeSystemError, CString("in.txt: ") + systemWords,
       "the number decides, not the cause"},
      {CFileException::invalidFile, 0, TextFromUtf8("in.txt: 通常のファイルではありません"),
       "no number says this: the cause's words, as code page 932 text"},
      {CFileException::genericException, 0, "in.txt: file error", "a cause without words of its own"},
      {CFileException::changedWhileRead, 0, TextFromUtf8("in.txt: 読み込み中に変更されました"),
       "another program changed the input"},
      {CFileException::tooLarge, 0, TextFromUtf8("in.txt: ファイルが大きすぎます"), "larger than the program takes"},
      {CFileException::folderNotFlushed, kSomeSystemError,
       TextFromUtf8("in.txt: 新しいファイルに置き換えましたが、フォルダをディスクに書き込めません (") + systemWords + ")",
       "the new file is in place: said first, the system's words after it"},
  };
  for (const auto& c : cases) {
    CFileException e(c.cause, c.nOsError, "in.txt");
    EXPECT_EQ(e.GetErrorMessage(), c.message) << c.why;
    // The reason is the message without the name, so putting "in.txt: " back in front must give
    // the same text.
    EXPECT_EQ(CString("in.txt: ") + e.GetReason(), c.message) << c.why;
  }
}

TEST(ExceptionsTest, TheThrowHelpersThrowWhatTheHandlerCatches) {
  try {
    AfxThrowFileError(kSomeSystemError, "/full/jwc_temp.txt");
    FAIL() << "nothing was thrown";
  } catch (const CException& e) {
    // Caught by reference to the base, the exception keeps its real type, which the cast recovers;
    // the checks below dereference the result, hence the assertion.
    const auto* pFileError = dynamic_cast<const CFileException*>(&e);
    ASSERT_NE(pFileError, nullptr);
    // The helper gets only a number and a name, so the cause must be derived from the number.
    EXPECT_EQ(pFileError->m_cause, CFileException::CauseFromOsError(kSomeSystemError));
    EXPECT_EQ(pFileError->m_nOsError, kSomeSystemError);
    EXPECT_EQ(pFileError->m_strFileName, "/full/jwc_temp.txt");
    EXPECT_EQ(e.GetErrorMessage(), CString("/full/jwc_temp.txt: ") + SystemErrorText(kSomeSystemError));
  }
  try {
    AfxThrowMemoryException();
    FAIL() << "nothing was thrown";
  } catch (const CException& e) {
    EXPECT_NE(dynamic_cast<const CMemoryException*>(&e), nullptr);
    EXPECT_EQ(e.GetErrorMessage(), MessageText(MessageId::OutOfMemory));
  }
}

}  // namespace
