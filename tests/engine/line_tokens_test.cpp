/*
 * Checks how a line is cut into tokens and how a token becomes a number. Tables pin the exact
 * tokens, the returned count and the parsed values, and a random run holds FirstToken to the same
 * answer as token 0 of SplitLine. One CLineTokens object serves a whole table, so a token left
 * over from an earlier line shows up as a failure in a later one.
 */
#include "engine/line_tokens.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The text in after follows each word, the last one included, while between stands only inside the
// line. So Words(1, 2, "", " ") gives "w1 w2 " with a trailing space.
std::string Words(int from, int to, const std::string& between, const std::string& after = "") {
  std::string line;
  for (int i = from; i <= to; ++i) {
    line += "w" + std::to_string(i) + after;
    if (i < to)
      line += between;
  }
  return line;
}

std::vector<std::string> WordList(int from, int to) {
  std::vector<std::string> words;
  for (int i = from; i <= to; ++i)
    words.push_back("w" + std::to_string(i));
  return words;
}

}  // namespace

TEST(SplitLineTest, TableOfLines) {
  struct Case {
    std::string line;
    std::vector<std::string> tokens;  // tokens from 0 on; the rest must be empty
    // The index of the last token reached, not the number of words: "a b" gives 1, and the
    // separator after b in "a b " moves on to an empty token 2. Leading separators are skipped, so
    // "  a" gives 0. The count stops at 20: 21 and 22 words both give 20.
    int count;
  };
  const Case cases[] = {
      {"", {""}, 0},
      {"abc", {"abc"}, 0},
      {"a b", {"a", "b"}, 1},
      {" a b", {"a", "b"}, 1},
      {"a  b", {"a", "b"}, 1},
      {"a b ", {"a", "b", ""}, 2},
      {"a  ", {"a", ""}, 1},
      {" ", {""}, 0},
      {"  a", {"a"}, 0},
      {"a b c", {"a", "b", "c"}, 2},
      {Words(1, 20, " "), WordList(1, 20), 19},
      {Words(1, 20, "  "), WordList(1, 20), 19},
      {Words(1, 20, "", " "), WordList(1, 20), 20},
      {Words(1, 21, " "), WordList(1, 20), 20},
      {Words(1, 22, " "), WordList(1, 20), 20},
      {"a\x81\x40" "b", {"a\x81\x40" "b"}, 0},  // the double-byte space does not split
      {"a\tb", {"a\tb"}, 0},
  };
  CLineTokens tokens;
  for (const Case& c : cases) {
    EXPECT_EQ(tokens.SplitLine(CString(c.line), " "), c.count) << c.line;
    for (int i = 0; i < CLineTokens::kMaxTokens; ++i) {
      const std::string expected = i < static_cast<int>(c.tokens.size()) ? c.tokens[i] : "";
      EXPECT_EQ(tokens.m_strToken[i].View(), expected) << c.line << " token " << i;
    }
  }
}

TEST(SplitLineTest, EachCallStartsFromEmptyTokens) {
  CLineTokens tokens;
  tokens.SplitLine("a b c", " ");
  tokens.SplitLine("x", " ");
  EXPECT_EQ(tokens.m_strToken[0], "x");
  EXPECT_TRUE(tokens.m_strToken[1].IsEmpty());
  EXPECT_TRUE(tokens.m_strToken[2].IsEmpty());
}

TEST(SplitLineTest, LongLinesAndZeroBytesAreSplitInFull) {
  CLineTokens tokens;
  const std::string first(199, 'a');
  EXPECT_EQ(tokens.SplitLine(CString(first + " b"), " "), 1);
  EXPECT_EQ(tokens.m_strToken[0].View(), first);
  const std::string huge(100000, 'z');
  EXPECT_EQ(tokens.SplitLine(CString("lg " + huge), " "), 1);
  EXPECT_EQ(tokens.m_strToken[1].View(), huge);
  // The length is given because a string made from the bare literal would end at the zero byte.
  const std::string withZero("a\0b c", 5);
  EXPECT_EQ(tokens.SplitLine(CString(withZero), " "), 1);
  EXPECT_EQ(tokens.m_strToken[0].View(), std::string("a\0b", 3));
  EXPECT_EQ(tokens.SplitLine("a--b", "--"), 1);  // longer separators work too
  EXPECT_EQ(tokens.m_strToken[1], "b");
  EXPECT_EQ(tokens.SplitLine("a b", ""), 0);  // an empty one splits nothing
  EXPECT_EQ(tokens.m_strToken[0], "a b");
  EXPECT_TRUE(tokens.m_strToken[1].IsEmpty());
}

TEST(FirstTokenTest, AgreesWithTokenZeroOfSplitLine) {
  // The fixed seed gives the same lines in each run, so a failure can be repeated.
  std::mt19937 random(7);
  const char alphabet[] = {' ', ' ', ' ', 'a', 'b', '\t', '\0', '\x82'};
  CLineTokens tokens;
  for (int n = 0; n < 20000; ++n) {
    std::string line(random() % 60, ' ');
    for (char& ch : line)
      ch = alphabet[random() % sizeof alphabet];
    tokens.SplitLine(CString(line), " ");
    ASSERT_EQ(FirstToken(line), tokens.m_strToken[0].View()) << '[' << line << ']';
    // With a limit: the word's first bytes, however long the word is.
    const std::size_t limit = random() % 8;
    // The limit runs from 0 to 7; substr cuts nothing from a shorter word, and at 0 both sides
    // must be empty.
    ASSERT_EQ(FirstToken(line, limit), tokens.m_strToken[0].View().substr(0, limit)) << '[' << line << ']';
  }
}

TEST(ParseFieldNumberTest, TableOfTexts) {
  struct Case {
    std::string text;
    std::int32_t value;
  };
  // A text that is exactly one letter from a to f counts 10 to 15. Anything else is read as
  // decimal digits after white space and one sign, up to the first byte that does not fit: "12abc"
  // gives 12, "0x1f" gives 0.
  const Case cases[] = {
      {"1", 1},
      {"0", 0},
      {"a", 10},
      {"f", 15},
      {"A", 0},
      {" a", 0},
      {"a ", 0},
      {" 12", 12},
      {"-3", -3},
      {"+7", 7},
      {"- 5", 0},
      {"12abc", 12},
      {"007", 7},
      {"ab", 0},
      {"0x1f", 0},
      {"", 0},
      {"4294967297", 1},               // 2^32 + 1 wraps
      {"2147483648", INT32_MIN},       // 2^31 wraps
      {"-2147483648", INT32_MIN},
      {"\t\n\v\f\r 9", 9},             // every white space byte is skipped
      {"\x82\x4f", 0},                 // a full-width digit is no digit
      {"0a", 0},                       // the letter test compares the whole text
      {std::string(150, '0') + "5", 5}, // long texts are read in full
  };
  CLineTokens tokens;
  for (const Case& c : cases)
    EXPECT_EQ(tokens.ParseFieldNumber(c.text), c.value) << '[' << c.text << ']';
}

TEST(HexLetterValueTest, OnlySixOneByteTexts) {
  CLineTokens tokens;
  const char* letters[] = {"a", "b", "c", "d", "e", "f"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(tokens.HexLetterValue(letters[i]), 10 + i);
  for (const char* text : {"g", "A", "F", "aa", "", " a", "a "})
    EXPECT_EQ(tokens.HexLetterValue(text), 0) << text;
}
