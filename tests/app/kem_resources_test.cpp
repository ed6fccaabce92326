// Kem's own resources as data: the template string, the build's version in
// the version block and the About box, and the icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// Each icon group holds a picture of 32 and one of 16 pixels, 16 colours (4
// bits a pixel) with a mask: transparent at its corners, its drawing opaque.
TEST(KemResourcesTest, EachIconIsA32And16PixelPictureOf16ColoursWithAMask) {
  for (UINT nID : {IDR_MAINFRAME, IDR_KEMTYPE}) {
    const CIconResource* pIcon = AfxFindIcon(nID);
    ASSERT_TRUE(pIcon) << nID;
    std::vector<int> sizes;
    for (const CIconImageResource& image : pIcon->m_images) {
      sizes.push_back(image.m_cx);
      const std::string where = std::to_string(nID) + " at " + std::to_string(image.m_cx);
      ASSERT_GE(image.m_dib.size(), 40u) << where;
      EXPECT_EQ(image.m_dib[14], 4) << where << ": bits per pixel";
      EXPECT_EQ(image.m_cy, image.m_cx) << where;
      std::vector<std::uint32_t> pixels = AfxIconPixels(image);
      ASSERT_EQ(pixels.size(), static_cast<std::size_t>(image.m_cx * image.m_cy)) << where;
      EXPECT_EQ(pixels.front(), 0u) << where << ": the top left corner is transparent";
      EXPECT_EQ(pixels.back(), 0u) << where << ": the bottom right corner is transparent";
      const std::size_t nOpaque = static_cast<std::size_t>(
          std::ranges::count_if(pixels, [](std::uint32_t pixel) { return pixel >> 24 == 0xFF; }));
      EXPECT_GT(nOpaque, pixels.size() / 4) << where << ": the drawing";
    }
    EXPECT_EQ(sizes, (std::vector<int>{32, 16})) << nID;
  }
}

}  // namespace
