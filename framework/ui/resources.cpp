/*
 * Finds a program's resources by number and turns icon bitmaps into pixels. The lookups share one
 * module pointer, so menus, accelerator tables, dialogs and icons are found only after
 * AfxSetResourceModule has installed a module. Strings still resolve without one, from the
 * built-in table. AfxIconPixels reads nothing but the picture passed to it: it checks the whole
 * layout first, then decodes pixel by pixel.
 */
#include "framework/ui/resources.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "framework/core/messages.h"
#include "framework/core/text_codec.h"

namespace {

const CResourceModule* g_pModule = nullptr;

// The framework's own texts; a program may give its own under the same numbers.
constexpr CStringResource kFrameworkStrings[] = {
    {IDS_UNTITLED, MessageUtf8(MessageId::Untitled)},
    {IDS_OPENFILE, MessageUtf8(MessageId::OpenDialogTitle)},
    {IDS_SAVEFILE, MessageUtf8(MessageId::SaveAsDialogTitle)},
    {IDS_ALLFILTER, MessageUtf8(MessageId::AllFilesFilter)},
    {IDP_FAILED_TO_CREATE_DOC, MessageUtf8(MessageId::NoNewDocument)},
    {IDP_UNREG_DONE, MessageUtf8(MessageId::SettingsDeleted)},
    {IDP_UNREG_FAILURE, MessageUtf8(MessageId::SettingsNotDeleted)},
    {IDP_FAILED_MEMORY_ALLOC, MessageUtf8(MessageId::OutOfMemory)},
    {IDP_SETTINGS_NOT_READ, MessageUtf8(MessageId::SettingsNotRead)},
    {IDP_SETTINGS_NOT_WRITTEN, MessageUtf8(MessageId::SettingsNotWritten)},
    {IDP_SETTINGS_LOCKED, MessageUtf8(MessageId::SettingsLocked)},
    {IDP_SETTINGS_NO_HOME, MessageUtf8(MessageId::SettingsWithoutHome)},
    {IDP_SETTINGS_NOT_FLUSHED, MessageUtf8(MessageId::SettingsFolderNotFlushed)},
    {IDP_UNREG_LOCKED, MessageUtf8(MessageId::SettingsNotDeletedLocked)},
};

// Scans from the front, so a table needs no order and the first of two equal numbers wins. The
// result points into the table itself and lives only as long as that table.
template <class T>
const T* FindById(std::span<const T> table, UINT nID) {
  auto it = std::find_if(table.begin(), table.end(), [nID](const T& item) { return item.m_nID == nID; });
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

void AfxSetResourceModule(const CResourceModule* pModule) { g_pModule = pModule; }

const char* AfxLoadStringUtf8(UINT nID) {
  if (g_pModule)
    if (const CStringResource* p = FindById(g_pModule->m_strings, nID))
      return p->m_pszText;
  if (const CStringResource* p = FindById(std::span<const CStringResource>(kFrameworkStrings), nID))
    return p->m_pszText;
  return nullptr;
}

BOOL AfxLoadString(UINT nID, CString& rString) {
  const char* pszText = AfxLoadStringUtf8(nID);
  rString = pszText ? TextFromUtf8(pszText) : CString();
  return pszText != nullptr;
}

BOOL AfxExtractSubString(CString& rString, const CString& strFullString, int iSubString, char chSep) {
  std::string_view rest = strFullString.View();
  // Each round drops one piece with its separator: for "a\nb\nc" and index 1, "b\nc" is left and
  // "b" is returned. An empty text still has a piece 0, which is empty.
  for (; iSubString > 0; --iSubString) {
    std::string_view::size_type pos = rest.find(chSep);
    if (pos == std::string_view::npos) {
      rString.Empty();
      return FALSE;
    }
    rest.remove_prefix(pos + 1);
  }
  rString = CString(rest.substr(0, rest.find(chSep)));
  return TRUE;
}

const CMenuResource* AfxFindMenu(UINT nID) { return g_pModule ? FindById(g_pModule->m_menus, nID) : nullptr; }

const CAccelTableResource* AfxFindAccelTable(UINT nID) {
  return g_pModule ? FindById(g_pModule->m_accelerators, nID) : nullptr;
}

const CDialogResource* AfxFindDialog(UINT nID) { return g_pModule ? FindById(g_pModule->m_dialogs, nID) : nullptr; }

const CIconResource* AfxFindIcon(UINT nID) { return g_pModule ? FindById(g_pModule->m_icons, nID) : nullptr; }

namespace {

// Goes from the last byte to the first, so 28 00 00 00 gives 0x28, or 40. The caller makes sure
// the bytes exist.
std::uint32_t LittleEndian(std::span<const unsigned char> bytes, std::size_t nAt, std::size_t nBytes) {
  std::uint32_t n = 0;
  for (std::size_t i = nBytes; i-- > 0;)
    n = n << 8 | bytes[nAt + i];
  return n;
}

// Bytes of one row of a bitmap: rows are whole multiples of 4 bytes.
std::size_t RowBytes(std::size_t nWidth, std::size_t nBits) { return (nWidth * nBits + 31) / 32 * 4; }

}  // namespace

std::vector<std::uint32_t> AfxIconPixels(const CIconImageResource& image) {
  const std::span<const unsigned char> dib = image.m_dib;
  constexpr std::size_t kHeaderBytes = 40;
  // The length test must come before the field reads below, which reach byte 35.
  if (image.m_cx <= 0 || image.m_cy <= 0 || dib.size() < kHeaderBytes || LittleEndian(dib, 0, 4) != kHeaderBytes)
    return {};
  const std::size_t nWidth = static_cast<std::size_t>(image.m_cx), nHeight = static_cast<std::size_t>(image.m_cy);
  const std::size_t nBits = LittleEndian(dib, 14, 2);
  const std::size_t nUsed = LittleEndian(dib, 32, 4);
  // The height counts the colour rows and the mask rows; nothing compressed.
  if (LittleEndian(dib, 4, 4) != nWidth || LittleEndian(dib, 8, 4) != 2 * nHeight || LittleEndian(dib, 12, 2) != 1 ||
      (nBits != 1 && nBits != 4 && nBits != 8) || LittleEndian(dib, 16, 4) != 0 || nUsed > (1u << nBits))
    return {};
  // A count of 0 stands for the full palette, 16 colours at 4 bits.
  const std::size_t nColours = nUsed != 0 ? nUsed : std::size_t{1} << nBits;
  const std::size_t nColourRow = RowBytes(nWidth, nBits), nMaskRow = RowBytes(nWidth, 1);
  const std::size_t nPalette = kHeaderBytes, nColourRows = nPalette + 4 * nColours;
  const std::size_t nMaskRows = nColourRows + nColourRow * nHeight;
  // The pixel loop indexes without further length checks and relies on this one; extra bytes at
  // the end are accepted.
  if (dib.size() < nMaskRows + nMaskRow * nHeight)
    return {};

  // Starts as all zeros, so pixels the mask skips stay transparent.
  std::vector<std::uint32_t> pixels(nWidth * nHeight);
  for (std::size_t y = 0; y < nHeight; ++y) {
    // Rows run from the bottom up.
    const std::size_t nColourAt = nColourRows + (nHeight - 1 - y) * nColourRow;
    const std::size_t nMaskAt = nMaskRows + (nHeight - 1 - y) * nMaskRow;
    for (std::size_t x = 0; x < nWidth; ++x) {
      // The leftmost pixel is the highest bit: x = 10 tests 0x20 in byte 1.
      if (dib[nMaskAt + x / 8] & (0x80 >> (x % 8)))
        continue;  // the background shows through
      const std::size_t nBit = x * nBits;
      const unsigned nByte = dib[nColourAt + nBit / 8];
      // Depths of 1, 4 and 8 never split a pixel across bytes. At 4 bits, x = 2 shifts by 4 and x
      // = 3 by 0.
      const std::size_t nIndex = (nByte >> (8 - nBits - nBit % 8)) & ((1u << nBits) - 1);
      // A palette may be shorter than the depth allows; one visible pixel beyond it rejects the
      // whole picture.
      if (nIndex >= nColours)
        return {};
      // A palette entry is blue, green, red and a reserved byte.
      const std::size_t nEntry = nPalette + 4 * nIndex;
      // Entry bytes 10 20 30 become 0xFF302010.
      pixels[y * nWidth + x] =
          0xFF000000u | std::uint32_t{dib[nEntry + 2]} << 16 | std::uint32_t{dib[nEntry + 1]} << 8 | dib[nEntry];
    }
  }
  return pixels;
}
