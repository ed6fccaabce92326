/*
 * Pins down how a line's first token fixes its kind and slot. A table checks ClassifyLine on bare
 * tokens and ClassifyLineOf on the same tokens set in whole lines; a sweep over first bytes then
 * takes ClassifyLine's answer as the reference for ClassifyLineOf.
 */
#include "engine/line_kind.h"

#include <gtest/gtest.h>

#include <string>

TEST(ClassifyLineTest, FirstTokenDecidesTheKind) {
  struct Case {
    std::string token;
    LineKind kind;
    // -1 for ignored and body lines; message and reset lines share slot 9.
    int slot;
  };
  // Tags match as case-sensitive prefixes, so "lgx" is slot 0 but "LG" is body. For "cn" the
  // token's length chooses: "cn12" (4 bytes) gives slot 4, "cn123" (5) slot 5.
  const Case cases[] = {
      {"h", LineKind::Ignored, -1},      {"hd", LineKind::Ignored, -1},
      {"hello", LineKind::Ignored, -1},  {"lg", LineKind::Attribute, 0},
      {"lgx", LineKind::Attribute, 0},   {"ly", LineKind::Attribute, 1},
      {"lt", LineKind::Attribute, 2},    {"lc", LineKind::Attribute, 3},
      {"cn", LineKind::Attribute, 4},    {"cn1", LineKind::Attribute, 4},
      {"cn12", LineKind::Attribute, 4},  {"cn123", LineKind::Attribute, 5},
      {"cnabc", LineKind::Attribute, 5}, {"cc", LineKind::Attribute, 6},
      {"pn", LineKind::Attribute, 7},    {"lw", LineKind::Attribute, 8},
      {"msg", LineKind::Message, 9},     {"msgs", LineKind::Message, 9},
      {"msz", LineKind::Message, 9},     {"#", LineKind::Reset, 9},
      {"#x", LineKind::Reset, 9},        {"", LineKind::Body, -1},
      {"l", LineKind::Body, -1},         {"ms", LineKind::Body, -1},
      {"c", LineKind::Body, -1},         {"LG", LineKind::Body, -1},
      {"Ly", LineKind::Body, -1},        {"MSG", LineKind::Body, -1},
      {"mss", LineKind::Body, -1},       {"0", LineKind::Body, -1},
      {"\x82\xa0", LineKind::Body, -1},  {"H", LineKind::Body, -1},
  };
  for (const Case& c : cases) {
    LineClass result = ClassifyLine(c.token);
    EXPECT_EQ(result.m_kind, c.kind) << c.token;
    EXPECT_EQ(result.m_nSlot, c.slot) << c.token;
    // A whole line is classified by its first token, wherever it stands.
    for (const std::string& line : {c.token, "  " + c.token, c.token + " 1 2", " " + c.token + "  x"}) {
      // The empty token fits here too: " 1 2" has the first token "1", which is body as well.
      result = ClassifyLineOf(line);
      EXPECT_EQ(result.m_kind, c.kind) << "[" << line << "]";
      EXPECT_EQ(result.m_nSlot, c.slot) << "[" << line << "]";
    }
  }
  EXPECT_EQ(ClassifyLineOf("   ").m_kind, LineKind::Body);
}

// The quick look at a line's first byte never decides otherwise than the
// whole classification: whatever the first byte, a tag it could begin is
// still seen.
TEST(ClassifyLineTest, TheFirstByteAloneNeverHidesATag) {
  for (int nFirst = 1; nFirst < 256; ++nFirst) {
    // With a leading space the cut below would yield an empty token, not the line's first one.
    if (nFirst == ' ')
      continue;
    for (const char* rest : {"", "g", "y", "t", "c", "n", "w", "sg", "sz", "d", "n12345", " x"}) {
      const std::string line = std::string(1, static_cast<char>(nFirst)) + rest + " 1";
      // The appended " 1" ensures a space to cut at: 'c' with "n12345" gives "cn12345 1", hence
      // the token "cn12345".
      const std::string token = line.substr(0, line.find(' '));
      EXPECT_EQ(ClassifyLineOf(line).m_kind, ClassifyLine(token).m_kind) << "[" << line << "]";
      EXPECT_EQ(ClassifyLineOf(line).m_nSlot, ClassifyLine(token).m_nSlot) << "[" << line << "]";
    }
  }
}
