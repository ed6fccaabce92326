#include "framework/core/text_codec.h"

#include <gtest/gtest.h>

#include <string>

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
