/*
 * Checks how resource strings are cut and loaded, and how icon bitmaps are turned into pixels. For
 * the icons, IconBitmap builds the bytes of a picture from readable rows, and AfxIconPixels has to
 * give those rows back as colours. The refusal test starts from such a picture, proves that it
 * reads, and then spoils one thing at a time, so both icon tests depend on the header layout
 * IconBitmap writes.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/text_codec.h"
#include "framework/ui/resources.h"

namespace {

// The return value ends the loop, not an empty piece: "a\n" gives "a" at 0, an empty piece at 1,
// and false at 2.
std::vector<std::string> SubStrings(const CString& strFull) {
  std::vector<std::string> pieces;
  CString strPiece;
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
  // strText still holds the string loaded above, so this also shows that a failed load empties it.
  EXPECT_FALSE(AfxLoadString(1, strText));
  EXPECT_TRUE(strText.IsEmpty());
}


// A bitmap as an icon resource holds it, from rows given top first: each
// pixel's palette index, and the mask's rows ('x' where the background
// shows through).
std::vector<unsigned char> IconBitmap(int nWidth, int nBits, const std::vector<std::vector<int>>& rows,
                                      const std::vector<std::string>& mask, std::vector<std::uint32_t> palette,
                                      int nUsed = 0) {
  // Appends the lowest nBytes bytes of n, least significant first: 40 in four bytes becomes 28 00
  // 00 00 in hex. The 64-bit n keeps the shift valid for the eight-byte field.
  auto put = [](std::vector<unsigned char>& out, std::uint64_t n, int nBytes) {
    for (int i = 0; i < nBytes; ++i)
      out.push_back(static_cast<unsigned char>(n >> (8 * i)));
  };
  const int nHeight = static_cast<int>(rows.size());
  // Rows are padded to whole groups of 32 bits. Three pixels of 4 bits are 12 bits and take 4
  // bytes; the mask has one bit a pixel whatever nBits is.
  const int nColourRow = (nWidth * nBits + 31) / 32 * 4, nMaskRow = (nWidth + 31) / 32 * 4;
  std::vector<unsigned char> dib;
  // The header is 40 bytes long. The refusal test changes it by offset: height at 8, bits a pixel
  // at 14, compression at 16, colours used at 32. Moving a field here would make those changes hit
  // something else.
  put(dib, 40, 4);
  put(dib, static_cast<std::uint32_t>(nWidth), 4);
  // The height counts the colour rows and the mask rows together, so a picture of 2 rows says 4.
  put(dib, static_cast<std::uint32_t>(2 * nHeight), 4);
  put(dib, 1, 2);
  put(dib, static_cast<std::uint32_t>(nBits), 2);
  put(dib, 0, 4);
  put(dib, static_cast<std::uint32_t>((nColourRow + nMaskRow) * nHeight), 4);
  put(dib, 0, 8);
  put(dib, static_cast<std::uint32_t>(nUsed), 4);
  put(dib, 0, 4);
  for (std::uint32_t rgb : palette)
    put(dib, rgb, 4);  // blue, green, red, 0: 0x00RRGGBB as its bytes
  for (int y = nHeight - 1; y >= 0; --y) {
    std::vector<unsigned char> row(static_cast<std::size_t>(nColourRow));
    // The leftmost pixel takes the highest bits of its byte. With 4 bits, indexes 1 and 2 are
    // shifted by 4 and 0 and give 0x12; with 1 bit, the ninth pixel lands in byte 1, shifted by 7.
    for (int x = 0; x < nWidth; ++x)
      row[static_cast<std::size_t>(x * nBits / 8)] |=
          static_cast<unsigned char>(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] << (8 - nBits - x * nBits % 8));
    dib.insert(dib.end(), row.begin(), row.end());
  }
  for (int y = nHeight - 1; y >= 0; --y) {
    std::vector<unsigned char> row(static_cast<std::size_t>(nMaskRow));
    for (int x = 0; x < nWidth; ++x)
      if (mask[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == 'x')
        row[static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
    dib.insert(dib.end(), row.begin(), row.end());
  }
  return dib;
}

TEST(ResourcesTest, AnIconsPictureReadsAsItsPixelsTopRowFirst) {
  // Palette colours have a zero top byte. The expected pixels carry 0xFF there when opaque and are
  // 0 altogether where the mask hides them.
  constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
  const std::vector<std::uint32_t> palette = {0, kRed, kGreen, kBlue, kWhite, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  struct {
    int nWidth, nBits;
    std::vector<std::vector<int>> rows;
    std::vector<std::string> mask;
    std::vector<std::uint32_t> pixels;
    const char* why;
  } cases[] = {
      {2, 4, {{1, 2}, {3, 0}}, {"..", ".x"}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0}, "4 bits: high nibble first, rows from the bottom up"},
      {3, 4, {{4, 4, 1}}, {"x.."}, {0, 0xFFFFFFFF, 0xFFFF0000}, "a row padded to 4 bytes; the mask hides a coloured pixel"},
      {9, 1, {{1, 0, 1, 0, 1, 0, 1, 0, 1}}, {"........."}, {0xFFFF0000, 0xFF000000, 0xFFFF0000, 0xFF000000, 0xFFFF0000,
                                                         0xFF000000, 0xFFFF0000, 0xFF000000, 0xFFFF0000},
       "1 bit: the ninth pixel in the second byte; black shown where the mask says so"},
      {2, 8, {{4, 3}}, {".."}, {0xFFFFFFFF, 0xFF0000FF}, "8 bits: a byte a pixel"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> colours = palette;
    // The header's count of colours used is left at 0, which stands for a full table, so the
    // palette must have exactly 2, 16 or 256 entries for 1, 4 or 8 bits. Entries added here are
    // black.
    colours.resize(std::size_t{1} << c.nBits);
    std::vector<unsigned char> dib = IconBitmap(c.nWidth, c.nBits, c.rows, c.mask, colours);
    CIconImageResource image{c.nWidth, static_cast<int>(c.rows.size()), dib};
    EXPECT_EQ(AfxIconPixels(image), c.pixels) << c.why;
  }
}

TEST(ResourcesTest, APictureThatIsNoWholeIconBitmapReadsAsNothing) {
  const std::vector<std::uint32_t> palette(16, 0x808080);
  const std::vector<unsigned char> good = IconBitmap(2, 4, {{1, 1}, {1, 1}}, {"..", ".."}, palette);
  // The unchanged picture must read first; otherwise the empty results below would prove nothing
  // about the changes.
  ASSERT_EQ(AfxIconPixels({2, 2, good}).size(), 4u);
  // Changes one byte in a copy. Fields are stored low byte first, so that byte is enough to set a
  // small value: 2 at offset 8 turns the height from 4 into 2.
  auto changed = [&](std::size_t nAt, unsigned char value) {
    std::vector<unsigned char> dib = good;
    dib[nAt] = value;
    return dib;
  };
  const std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The last row declares four colours, so index 5 fits in 4 bits and yet names no entry. The
  // shortened row lacks just the final byte of the mask's padding.
  struct {
    std::vector<unsigned char> dib;
    int nSize;
    const char* why;
  } cases[] = {
      {png, 2, "a PNG picture"},
      {std::vector<unsigned char>(good.begin(), good.end() - 1), 2, "the mask cut short"},
      {good, 4, "a size other than its own"},
      {changed(8, 2), 2, "a height that does not count the mask"},
      {changed(14, 24), 2, "no palette (24 bits a pixel)"},
      {changed(16, 2), 2, "compressed"},
      {changed(32, 17), 2, "more colours than the bits can name"},
      {IconBitmap(2, 4, {{1, 5}, {1, 1}}, {"..", ".."}, {0, 0, 0, 0}, 4), 2, "a pixel beyond its palette"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(AfxIconPixels({c.nSize, c.nSize, c.dib}).empty()) << c.why;
}

}  // namespace
