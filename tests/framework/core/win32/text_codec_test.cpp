// The text codec on Windows: the system's text is UTF-8 whatever the ANSI
// code page; code page 932 is read and written as the system's own code page
// 932 reads and writes it; what Windows alone maps (a best fit, bytes that are
// no text) comes out as on Linux.
#include "framework/core/text_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/core/win32/windows_api.h"

namespace {

// The bytes 0x80, 0xA0 and 0xFD to 0xFF, which Windows maps to U+0080 and to
// private characters, and which are no text of code page 932 to the codec.
bool IsNoText(const std::string& cp932) {
  const auto ch = static_cast<unsigned char>(cp932[0]);
  return cp932.size() == 1 && (ch == 0x80 || ch == 0xA0 || ch >= 0xFD);
}

// The text in UTF-16 as the system reads it in the code page; empty when it
// finds a byte that is no text of it.
std::wstring WideOf(UINT nCodePage, const std::string& text) {
  if (text.empty())
    return {};
  std::wstring wide(text.size(), L'\0');
  const int n = MultiByteToWideChar(nCodePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(),
                                    static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return wide;
}

// Every character of the system's code page 932: the bytes it reads as one.
std::vector<std::string> CodePage932Characters() {
  std::vector<std::string> characters;
  for (int lead = 0x00; lead <= 0xFF; ++lead) {
    const std::string single(1, static_cast<char>(lead));
    if (WideOf(932, single).size() == 1) {
      characters.push_back(single);
      continue;
    }
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      if (WideOf(932, pair).size() == 1)
        characters.push_back(pair);
    }
  }
  return characters;
}

}  // namespace

// A character with two codes (of NEC and of IBM) comes back as one of them:
// the system reads both as the same character.
TEST(TextCodecWin32Test, EveryCodePage932CharacterReadsAsTheSystemReadsItAndComesBackThroughUtf8) {
  const std::vector<std::string> characters = CodePage932Characters();
  ASSERT_GT(characters.size(), 9000u) << "the system has no code page 932";
  int nWrong = 0;
  for (const std::string& cp932 : characters) {
    if (IsNoText(cp932))
      continue;
    const std::wstring wide = WideOf(932, cp932);
    const std::string utf8 = TextToUtf8(cp932);
    const bool bRight = WideOf(CP_UTF8, utf8) == wide && WideOf(932, std::string(TextFromUtf8(utf8).View())) == wide;
    if (!bRight && ++nWrong <= 5)
      ADD_FAILURE() << "the character of code page 932 bytes " << testing::PrintToString(cp932);
  }
  EXPECT_EQ(nWrong, 0);
}

TEST(TextCodecWin32Test, WhatWindowsAloneMapsComesOutAsOnLinux) {
  struct Case {
    std::string from;      // the text
    std::string expected;  // what it must give
    const char* why;
  };
  // Into code page 932 (TextFromUtf8), from UTF-8.
  const Case into[] = {
      {"caf\xc3\xa9", "caf\xffU0000E9", "no best fit: \"\xc3\xa9\" is escaped, not made \"e\""},
      {"\xef\xa3\xb0", "\xffU00F8F0", "the private character Windows writes as 0xA0 is escaped"},
      {"\xc2\x80", "\xffU000080", "U+0080, which Windows writes as 0x80, is escaped"},
      {"\xc2\xa5", "\x5c", "YEN SIGN comes in as the backslash's byte"},
      {"\xe3\x80\x9c", "\x81\x60", "WAVE DASH comes in as FULLWIDTH TILDE"},
      {"\xe2\x80\x94", "\x81\x5c", "EM DASH comes in as HORIZONTAL BAR"},
      {"\xf0\x9f\x93\x81", "\xffU01F4C1", "beyond the 16-bit plane"},
  };
  for (const Case& c : into)
    EXPECT_EQ(TextFromUtf8(c.from).View(), c.expected) << c.why;
  // Out of code page 932 (TextToUtf8), into UTF-8: the text and what it gives.
  const std::pair<std::string, std::string> out[] = {
      {"a\x80z", "a?z"},                // 0x80 is no text
      {"a\xa0z", "a?z"},                // 0xA0 is no text
      {"\xfd\xfe", "??"},                // 0xFD and 0xFE are no text
      {"\x85\x40", "?@"},                // a code of no character: its first byte is no text
      {"\xf0\x40", "\xee\x80\x80"},  // the user's characters stay private characters
  };
  for (const auto& [from, expected] : out)
    EXPECT_EQ(TextToUtf8(from), expected) << testing::PrintToString(from);
}

TEST(TextCodecWin32Test, TheSystemsTextIsUtf8WhateverTheAnsiCodePage) {
  const std::string utf8 = "C:\\temp\\\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab caf\xc3\xa9.txt";  // "ファイル café"
  const std::string cp932 = "C:\\temp\\\x83\x74\x83\x40\x83\x43\x83\x8b caf\xffU0000E9.txt";
  EXPECT_TRUE(SystemTakesUtf8()) << "ANSI code page " << GetACP();
  EXPECT_EQ(TextFromSystem(utf8).View(), cp932);
  EXPECT_EQ(TextToSystem(cp932), utf8);
  EXPECT_EQ(Utf8ToSystem(utf8), utf8);
  struct Case {
    std::string bytes;
    bool bSystemText;
    const char* why;
  };
  const Case cases[] = {
      {"", true, "nothing"},
      {utf8, true, "UTF-8 of the 16-bit plane"},
      {"\xf0\x9f\x93\x81", true, "UTF-8 beyond it"},
      {"\x83\x74\x83\x40", false, "code page 932 bytes"},
      {"\xe3\x83", false, "a character cut off at the end"},
      {"\xc0\xaf", false, "an overlong form"},
      {"\xed\xa0\x80", false, "a surrogate"},
      {"\xf4\x90\x80\x80", false, "above U+10FFFF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsSystemText(c.bytes), c.bSystemText) << c.why;
}
