// Names of files on Linux: their bytes. Two spellings that differ in any
// byte are two names, as the system takes them.
#include "framework/core/path_name.h"

#include <gtest/gtest.h>

namespace {

TEST(PathNameTest, NamesAreTheSameOnlyByteForByte) {
  struct {
    const char* first;
    const char* second;
    bool same;
    const char* why;
  } cases[] = {
      {"/tmp/e.txt", "/tmp/e.txt", true, "the same bytes"},
      {"/tmp/c.txt", "/tmp/C.TXT", false, "case matters"},
      {"/tmp/e.txt", "/tmp//e.txt", false, "another spelling is another name"},
      {"/tmp/e.txt", "e.txt", false, "a relative name is not resolved"},
      {"/tmp/\x83\x65", "/tmp/\x83\x45", false, "bytes that are no UTF-8 compare as bytes"},
      {"", "", true, "two free entries"},
      {"", "/tmp/e.txt", false, "a free entry names no file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSamePathName(c.first, c.second), c.same) << c.why;
    EXPECT_EQ(IsSamePathName(c.second, c.first), c.same) << c.why << " (the other way round)";
  }
}

}  // namespace
