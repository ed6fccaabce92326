/*
 * Checks CString as a value type: copies share a buffer until one is changed, and lengths count
 * bytes, zero bytes included.
 */
#include "framework/core/cstring.h"

#include <gtest/gtest.h>

#include <string>

TEST(CStringTest, CopiesAreIndependentValues) {
  CString a("lg 1");
  CString b = a;
  EXPECT_TRUE(a.SharesBufferWith(b));
  b += " x";
  EXPECT_EQ(a, "lg 1");
  EXPECT_EQ(b, "lg 1 x");
  a = "other";
  EXPECT_EQ(b, "lg 1 x");
}

TEST(CStringTest, CountsAndComparesBytesIncludingZeroBytes) {
  // The explicit length keeps the bytes after the embedded zero.
  const std::string bytes("a\0b\x82\xa0", 5);
  CString s(bytes);
  EXPECT_EQ(s.GetLength(), 5u);
  EXPECT_EQ(s.View(), bytes);
  EXPECT_NE(s, CString("a"));
  EXPECT_EQ(s.GetString()[5], '\0');
}

TEST(CStringTest, Empty) {
  CString s;
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetString(), std::string(""));
  CString line("lg 12");
  line.Empty();
  EXPECT_TRUE(line.IsEmpty());
}

TEST(CStringTest, ConcatenationAndSelfAppend) {
  CString s("ab");
  // The appended view points into the string's own buffer, which growing may replace.
  s += s.View();
  EXPECT_EQ(s, "abab");
  EXPECT_EQ(CString("x") + ": " + CString("y"), "x: y");
}
