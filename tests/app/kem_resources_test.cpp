// Kem's own resources as data: the template string, and the build's version
// in the version block and the About box.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "framework/ui/resources.h"
#include "res/kem_resources.h"
#include "res/kem_version.h"
#include "res/resource.h"

namespace {

// The version is set once, in the build; the version block and the About box
// show that one number.
TEST(KemResourcesTest, TheVersionBlockAndTheAboutBoxCarryTheBuildsVersion) {
  const std::vector<int> numbers = {KEM_VERSION_MAJOR, KEM_VERSION_MINOR, KEM_VERSION_PATCH, KEM_VERSION_TWEAK};
  std::string dotted, commas;
  for (int n : numbers) {
    dotted += (dotted.empty() ? "" : ".") + std::to_string(n);
    commas += (commas.empty() ? "" : ", ") + std::to_string(n);
  }
  // Parts the project's version leaves out count as 0.
  EXPECT_TRUE(dotted.starts_with(KEM_VERSION)) << KEM_VERSION << " against " << dotted;

  const CVersionResource* pVersion = KemResources().m_pVersion;
  ASSERT_TRUE(pVersion);
  EXPECT_EQ(std::vector<int>(std::begin(pVersion->m_fileVersion), std::end(pVersion->m_fileVersion)), numbers);
  EXPECT_EQ(std::vector<int>(std::begin(pVersion->m_productVersion), std::end(pVersion->m_productVersion)), numbers);
  for (const char* name : {"FileVersion", "ProductVersion"}) {
    auto it = std::ranges::find_if(pVersion->m_strings,
                                   [&](const CVersionStringResource& s) { return std::string(s.m_pszName) == name; });
    ASSERT_NE(it, pVersion->m_strings.end()) << name;
    EXPECT_EQ(it->m_pszValue, commas) << name;
  }

  const CDialogResource* pAbout = AfxFindDialog(IDD_ABOUTBOX);
  ASSERT_TRUE(pAbout);
  std::string shortVersion = std::to_string(KEM_VERSION_MAJOR) + "." + std::to_string(KEM_VERSION_MINOR);
  EXPECT_TRUE(std::ranges::any_of(pAbout->m_items, [&](const CDialogItemResource& item) {
    return item.m_pszText && item.m_pszText == "Kem Version " + shortVersion;
  }));
}

TEST(KemResourcesTest, TheTemplateStringHasSevenSubStrings) {
  CString strFull;
  ASSERT_TRUE(AfxLoadString(IDR_MAINFRAME, strFull));
  std::vector<std::string> pieces;
  CString strPiece;
  for (int i = 0; AfxExtractSubString(strPiece, strFull, i); ++i)
    pieces.emplace_back(strPiece.View());
  EXPECT_EQ(pieces, (std::vector<std::string>{"Kem", "", "Kem", "", "", "Kem.Document", "Kem Document"}));
}

}  // namespace
