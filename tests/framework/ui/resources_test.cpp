/*
 * Checks that resource strings are cut into pieces at line feeds, and that loaded strings come in
 * code page 932 while an unknown id fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/text_codec.h"
#include "framework/ui/resources.h"

namespace {

std::vector<std::string> SubStrings(const CString& strFull) {
  std::vector<std::string> pieces;
  CString strPiece;
  // Ends at the first index without a piece; an empty piece still counts as found, so "a\n" gives
  // two.
  for (int i = 0; AfxExtractSubString(strPiece, strFull, i); ++i)
    pieces.emplace_back(strPiece.View());
  return pieces;
}

TEST(ResourcesTest, SubStringsAreCutAtLineFeeds) {
  struct {
    const char* full;
    std::vector<std::string> pieces;
    const char* why;
  } cases[] = {
      {"", {""}, "an empty string is one empty piece"},
      {"a", {"a"}, "no separator"},
      {"a\n", {"a", ""}, "a trailing separator ends an empty piece"},
      {"a\n\nb", {"a", "", "b"}, "empty pieces between"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SubStrings(c.full), c.pieces) << c.why;
}

TEST(ResourcesTest, StringsComeAsCodePage932) {
  CString strText;
  ASSERT_TRUE(AfxLoadString(IDS_UNTITLED, strText));
  EXPECT_EQ(strText, TextFromUtf8("無題"));
  EXPECT_FALSE(AfxLoadString(1, strText));
  // The string still held the title loaded above, so a failed load must empty it.
  EXPECT_TRUE(strText.IsEmpty());
}

}  // namespace
