/*
 * Guards the message table: its ids run from 0 up to NoWindowSystem, and the wording must survive
 * conversion to code page 932 and back.
 */
#include "framework/core/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/text_codec.h"

TEST(MessagesTest, EveryTextIsWordedAndReadsTheSameInCodePage932) {
  // NoWindowSystem is the upper bound, so an id numbered after it would go untested.
  for (int n = 0; n <= static_cast<int>(MessageId::NoWindowSystem); ++n) {
    const auto id = static_cast<MessageId>(n);
    const std::string utf8 = MessageUtf8(id);
    EXPECT_FALSE(utf8.empty()) << "message " << n;
    // No character is lost on the way to the program's encoding and back.
    EXPECT_EQ(TextToUtf8(MessageText(id).View()), utf8) << "message " << n;
  }
}

TEST(MessagesTest, AFailedInputReadsAsTheseCodePage932Bytes) {
  EXPECT_EQ(MessageText(MessageId::NoFile),
            "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1");
}
