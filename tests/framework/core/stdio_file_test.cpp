/*
 * Pins down how CStdioFile splits input into lines and how it writes line ends. ReadAll puts bytes
 * into a file and collects the lines that ReadLine yields, which the rule table and the buffer
 * test compare with the lines expected; writing is checked on the raw bytes of the file.
 */
#include "framework/core/stdio_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

std::vector<std::string> ReadAll(const TempFolder& folder, const std::string& bytes) {
  folder.Write("in.txt", bytes);
  CStdioFile file("in.txt", CFile::modeRead);
  std::vector<std::string> lines;
  // The view owns no bytes, so the loop copies the line into a string before reading the next one.
  std::string_view line;
  while (file.ReadLine(line))
    lines.emplace_back(line);
  file.Close();
  return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(CStdioFileTest, LineEndRules) {
  TempFolder folder;
  struct Case {
    std::string bytes;
    Lines lines;
    const char* why;
  };
  // The literal is split after \x1a because the following "c" is a hex digit and would join the
  // escape. The case with a zero byte passes its length, 4, or the string would end after "a".
  const Case cases[] = {
      {"", {}, "an empty file has no lines"},
      {"abc", {"abc"}, "the last line needs no line end"},
      {"abc\n", {"abc"}, "LF ends a line"},
      {"abc\r\n", {"abc"}, "CR LF ends a line"},
      {"abc\n\n", {"abc", ""}, "an empty line is a line"},
      {"\r\n\r\n", {"", ""}, "empty lines with CR LF"},
      {"a\rb\r\n", {"a\rb"}, "a CR not before LF stays in the line"},
      {"a\r\r\n", {"a\r"}, "only the CR right before LF belongs to the line end"},
      {"a\r", {"a\r"}, "a CR at the very end stays"},
      {"a\nb\x1a" "c\nd\n", {"a", "b"}, "0x1A ends the input"},
      {"a\n\x1a\n", {"a"}, "0x1A at a line start gives no empty line"},
      {"\x1a", {}, "0x1A first: nothing"},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}, "zero bytes stay in the line"},
      {"\x82\xa0\x81\x40x\r\n", {"\x82\xa0\x81\x40x"}, "Shift_JIS bytes pass through"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadAll(folder, c.bytes), c.lines) << c.why;
}

TEST(CStdioFileTest, LinesAcrossBufferBoundariesStayWhole) {
  TempFolder folder;
  const std::string longLine(3 * 1024 * 1024 + 17, 'x');
  // A CR LF split across the first buffer boundary.
  std::string first(1024 * 1024 - 1, 'y');
  // The first line has 1,048,575 bytes, so its CR is the last byte of the first MiB and its LF the
  // first of the next. The second line is longer than 3 MiB and must still come back in one piece.
  const std::string bytes = first + "\r\n" + longLine + "\r\nz";
  EXPECT_EQ(ReadAll(folder, bytes), (Lines{first, longLine, "z"}));
}

TEST(CStdioFileTest, ReadStringCopiesTheLine) {
  TempFolder folder;
  folder.Write("in.txt", "one\r\ntwo");
  CStdioFile file("in.txt", CFile::modeRead);
  CString a, b, c;
  EXPECT_TRUE(file.ReadString(a));
  EXPECT_TRUE(file.ReadString(b));
  // "two" has no line end but counts as a line; only the call after it reports the end.
  EXPECT_FALSE(file.ReadString(c));
  EXPECT_EQ(a, "one");
  EXPECT_EQ(b, "two");
}

TEST(CStdioFileTest, WritingTurnsEachLfIntoCrLf) {
  TempFolder folder;
  const std::string big(2 * 1024 * 1024, 'q');
  {
    CStdioFile file("out.txt", CFile::modeCreate | CFile::modeWrite);
    file.WriteString("hd\n");
    // A lone CR is written as it is; only LF gains a CR before it.
    file.WriteString("a\rb");
    file.WriteString("\n\n");
    file.WriteString(big + "\n");
    file.Close();
  }
  EXPECT_EQ(folder.Read("out.txt"), "hd\r\na\rb\r\n\r\n" + big + "\r\n");
}
