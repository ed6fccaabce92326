#include "framework/core/text_codec.h"

#include <gtest/gtest.h>

TEST(TextCodecTest, Utf8AndCodePage932RoundTrip) {
  const std::string utf8 = "temp.txt: ファイルがありません ｼｽﾃﾑ";
  CString cp932 = TextFromUtf8(utf8);
  EXPECT_EQ(cp932.View().substr(0, 10), "temp.txt: ");
  EXPECT_EQ(cp932.View().substr(10, 4), "\x83\x74\x83\x40");
  EXPECT_EQ(TextToUtf8(cp932.View()), utf8);
}

TEST(TextCodecTest, BytesThatDoNotConvertBecomeQuestionMarks) {
  EXPECT_EQ(TextToUtf8("a\xa0z"), "a?z");       // 0xA0 is no character
  EXPECT_EQ(TextToUtf8("b\x82"), "b?");         // a lead byte cut off at the end
  EXPECT_EQ(TextFromUtf8("c\xff"), "c?");       // not UTF-8
}
