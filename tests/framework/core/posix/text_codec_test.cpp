// The text codec on Linux: the system's text is in the locale's encoding.
#include "framework/core/text_codec.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "support/latin1_locale.h"
#include "support/temp_folder.h"

TEST(TextCodecTest, ALocaleThatCannotShowATextGetsItWholeInUtf8) {
  TempFolder folder;
  if (!MakeLatin1Locale(folder.Path()))
    GTEST_SKIP() << "no Latin-1 locale can be built here (localedef and the package locales are needed)";
  // Copied into a string, because a later setlocale call may overwrite the text its pointer refers
  // to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // Must come before the setlocale below, since the C library looks in LOCPATH for the locale
  // while loading it.
  setenv("LOCPATH", folder.Path().c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, kLatin1Locale), nullptr);
  struct Case {
    const char* why;
    std::string utf8;      // the text
    std::string expected;  // what the terminal gets
  };
  // The choice is made for the whole text: é alone becomes the Latin-1 byte E9, but with kana
  // after it stays C3 A9, so one output never mixes two encodings.
  const Case cases[] = {
      {"Japanese: UTF-8, every character readable", "temp.txt: ファイルがありません", "temp.txt: ファイルがありません"},
      {"what Latin-1 can show stays Latin-1", "caf\xc3\xa9", "caf\xe9"},
      {"one character it cannot show: the whole text in UTF-8", "caf\xc3\xa9 ｶﾅ", "caf\xc3\xa9 ｶﾅ"},
      {"ASCII as it is", "jwc_temp.txt: Permission denied", "jwc_temp.txt: Permission denied"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf8ToSystem(c.utf8), c.expected) << c.why;
  EXPECT_EQ(TextToSystem(TextFromUtf8(cases[0].utf8).View()), cases[0].expected) << "from code page 932";
  // The locale and the environment belong to the whole process, so both are put back for the tests
  // that run after this one.
  std::setlocale(LC_ALL, previous.c_str());
  unsetenv("LOCPATH");
}
