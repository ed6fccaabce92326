#include "framework/core/text_codec.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "support/latin1_locale.h"
#include "support/temp_folder.h"

TEST(TextCodecTest, Utf8AndCodePage932RoundTrip) {
  const std::string utf8 = "temp.txt: ファイルがありません ｼｽﾃﾑ";
  CString cp932 = TextFromUtf8(utf8);
  EXPECT_EQ(cp932.View().substr(0, 10), "temp.txt: ");
  EXPECT_EQ(cp932.View().substr(10, 4), "\x83\x74\x83\x40");
  EXPECT_EQ(TextToUtf8(cp932.View()), utf8);
}

TEST(TextCodecTest, CodePage932BytesThatAreNoTextBecomeQuestionMarks) {
  EXPECT_EQ(TextToUtf8("a\xa0z"), "a?z");       // 0xA0 is no character
  EXPECT_EQ(TextToUtf8("b\x82"), "b?");         // a lead byte cut off at the end
  EXPECT_EQ(TextToUtf8("c\xffU00E9"), "c?U00E9");  // an escape cut short
  EXPECT_EQ(TextToUtf8("d\xffUD80000"), "d?UD80000");  // an escape of no character
}

// What code page 932 cannot hold comes into it escaped and goes to the
// screen as it was, so that a file name shows whole.
TEST(TextCodecTest, WhatCodePage932CannotHoldReachesTheScreenWhole) {
  struct Case {
    std::string utf8;     // the text as the system gives it (UTF-8)
    std::string cp932;    // as the program keeps it
    std::string shown;    // on the screen (UTF-8)
    const char* why;
  };
  const Case cases[] = {
      {"/tmp/kem-caf\xc3\xa9-\xce\xa9", "/tmp/kem-caf\xffU0000E9-\x83\xb6", "/tmp/kem-caf\xc3\xa9-\xce\xa9",
       "a character code page 932 lacks, beside one it holds"},
      {"\xf0\x9f\x93\x81", "\xffU01F4C1", "\xf0\x9f\x93\x81", "beyond the 16-bit plane"},
      {"c\xff\xfe", "c\xffXFF\xffXFE", "c\\xFF\\xFE", "bytes that are no UTF-8: each shown as itself"},
      {"\xe3\x83\x86", "\x83\x65", "\xe3\x83\x86", "what code page 932 holds needs no escape"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextFromUtf8(c.utf8).View(), c.cp932) << c.why;
    EXPECT_EQ(TextToUtf8(c.cp932), c.shown) << c.why;
  }
}

TEST(TextCodecTest, ALocaleThatCannotShowATextGetsItWholeInUtf8) {
  TempFolder folder;
  if (!MakeLatin1Locale(folder.Path()))
    GTEST_SKIP() << "no Latin-1 locale can be built here (localedef and the package locales are needed)";
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  setenv("LOCPATH", folder.Path().c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, kLatin1Locale), nullptr);
  struct Case {
    const char* why;
    std::string utf8;      // the text
    std::string expected;  // what the terminal gets
  };
  const Case cases[] = {
      {"Japanese: UTF-8, every character readable", "temp.txt: ファイルがありません", "temp.txt: ファイルがありません"},
      {"what Latin-1 can show stays Latin-1", "caf\xc3\xa9", "caf\xe9"},
      {"one character it cannot show: the whole text in UTF-8", "caf\xc3\xa9 ｶﾅ", "caf\xc3\xa9 ｶﾅ"},
      {"ASCII as it is", "jwc_temp.txt: Permission denied", "jwc_temp.txt: Permission denied"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf8ToSystem(c.utf8), c.expected) << c.why;
  EXPECT_EQ(TextToSystem(TextFromUtf8(cases[0].utf8).View()), cases[0].expected) << "from code page 932";
  std::setlocale(LC_ALL, previous.c_str());
  unsetenv("LOCPATH");
}
