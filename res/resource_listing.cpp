/*
 * Writes a resource listing by appending to one string, so the order of the caller's calls is the
 * order of the lines. An operation that opens a resource writes its heading at depth 0 and leaves
 * the depth at 1, which indents the items listed after it; popups and version blocks move the
 * depth further. Resource texts pass through one quoting step, which escapes them and raises the
 * failure count for bytes that are no code page 932. A call out of order is not detected: it only
 * puts a line in the wrong place or at the wrong indentation.
 */
#include "res/resource_listing.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace {

// nDigits is a least width, not a limit: Hex(0x411, 4) gives "0x0411" and Hex(0x40, 0) gives
// "0x40". The buffer holds the prefix, the eight digits of the largest value and the terminator,
// so nDigits should stay at 8 or less.
std::string Hex(std::uint32_t n, int nDigits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%0*X", nDigits, static_cast<unsigned>(n));
  return buffer;
}

// The names of the bits that are set, each after a space; bits without a
// name as one hexadecimal number at the end.
std::string BitNames(std::uint32_t nBits, std::initializer_list<std::pair<std::uint32_t, const char*>> names) {
  std::string out;
  for (const auto& [bit, name] : names) {
    if (nBits & bit) {
      out += ' ';
      out += name;
      // A named bit is cleared once written, so what is left at the end is exactly the unnamed
      // rest. With GRAYED as 0x0001, flags 0x0041 give " GRAYED 0x40", and flags 0 give an empty
      // string.
      nBits &= ~bit;
    }
  }
  if (nBits)
    out += ' ' + Hex(nBits, 0);
  return out;
}

// Code page 932: the bytes that begin a two-byte character, and those that
// may follow them.
bool IsLeadByte(unsigned char ch) { return (ch >= 0x81 && ch <= 0x9F) || (ch >= 0xE0 && ch <= 0xFC); }
bool IsTrailByte(unsigned char ch) { return ch >= 0x40 && ch <= 0xFC && ch != 0x7F; }
// One-byte characters: ASCII and the half-width katakana.
bool IsSingleByte(unsigned char ch) { return ch < 0x80 || (ch >= 0xA1 && ch <= 0xDF); }

}  // namespace

// Returns the listing with the line still open, so that the caller adds the rest and the line
// feed. Setting the depth outright, rather than lowering it, makes a new resource start at the
// margin wherever the last one stopped.
std::string& CResourceListing::Heading(std::string_view kind, unsigned nID, std::uint16_t wLanguage) {
  m_nDepth = 0;
  Line() += std::string(kind) + " " + std::to_string(nID) + " LANGUAGE " + Hex(wLanguage, 4);
  m_nDepth = 1;
  return m_strText;
}

// Returns the whole listing, not just the new line; callers append to it directly after the
// indentation of two spaces per level.
std::string& CResourceListing::Line() {
  m_strText.append(static_cast<std::size_t>(m_nDepth) * 2, ' ');
  return m_strText;
}

void CResourceListing::Quote(std::string_view cp932) {
  std::string& out = m_strText;
  bool bWellFormed = true;
  out += '"';
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(cp932[i]);
    // Pairs are taken before the escapes below, because a trail byte may be 0x5C: the character
    // 0x95 0x5C must stay two bytes, not have its second byte doubled as a backslash. A lead byte
    // at the end of the text, or before a byte that cannot follow it, falls through and is treated
    // alone.
    if (IsLeadByte(ch) && i + 1 < cp932.size() && IsTrailByte(static_cast<unsigned char>(cp932[i + 1]))) {
      out += cp932.substr(i, 2);
      ++i;
      continue;
    }
    switch (ch) {
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      default: break;
    }
    if (ch >= 0x20 && ch != 0x7F && IsSingleByte(ch)) {
      out += static_cast<char>(ch);
      continue;
    }
    // Control bytes and 0x7F are escaped too but are valid single bytes, so they do not spoil the
    // text. A stray lead byte, 0x80, 0xA0 and 0xFD to 0xFF do.
    bWellFormed = bWellFormed && IsSingleByte(ch);
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", ch);
    out += escaped;
  }
  out += '"';
  // Counted once per text, however many of its bytes were bad.
  if (!bWellFormed)
    ++m_nFailures;
}

void CResourceListing::String(unsigned nID, std::uint16_t wLanguage, std::string_view cp932) {
  Heading("STRING", nID, wLanguage) += " ";
  Quote(cp932);
  m_strText += '\n';
}

void CResourceListing::Menu(unsigned nID, std::uint16_t wLanguage) {
  Heading("MENU", nID, wLanguage) += "\n";
}

void CResourceListing::Popup(std::uint32_t nFlags, std::string_view cp932) {
  Line() += "POPUP ";
  Quote(cp932);
  m_strText += BitNames(nFlags, {{0x0001, "GRAYED"}, {0x0002, "INACTIVE"}}) + "\n";
  // Raised only after the popup's own line: a popup directly in a menu is indented by two spaces,
  // its items by four.
  ++m_nDepth;
}

// Must match an earlier Popup. Line converts the depth to an unsigned size, so a negative depth
// would ask for a huge indentation.
void CResourceListing::EndPopup() { --m_nDepth; }

void CResourceListing::MenuItem(unsigned nID, std::uint32_t nFlags, std::string_view cp932) {
  Line() += "MENUITEM " + std::to_string(nID) + " ";
  Quote(cp932);
  m_strText += BitNames(nFlags, {{0x0001, "GRAYED"}, {0x0002, "INACTIVE"}, {0x0008, "CHECKED"}}) + "\n";
}

void CResourceListing::Separator() { Line() += "SEPARATOR\n"; }

void CResourceListing::Accelerators(unsigned nID, std::uint16_t wLanguage) {
  Heading("ACCELERATORS", nID, wLanguage) += "\n";
}

void CResourceListing::Accelerator(std::uint8_t fVirt, std::uint16_t wKey, std::uint16_t wCommand) {
  // Key 0x4E with fVirt 0x09 and command 100 gives "KEY 0x4E VIRTKEY CONTROL COMMAND 100".
  Line() += "KEY " + Hex(wKey, 2) + BitNames(fVirt, {{0x01, "VIRTKEY"}, {0x04, "SHIFT"}, {0x08, "CONTROL"}, {0x10, "ALT"}}) +
            " COMMAND " + std::to_string(wCommand) + "\n";
}

void CResourceListing::Dialog(unsigned nID, std::uint16_t wLanguage, int x, int y, int cx, int cy,
                              std::uint32_t dwStyle, std::uint32_t dwExStyle) {
  Heading("DIALOG", nID, wLanguage) += " AT " + std::to_string(x) + "," + std::to_string(y) + " SIZE " +
                                       std::to_string(cx) + "," + std::to_string(cy) + " STYLE " +
                                       Hex(dwStyle, 8) + " EXSTYLE " + Hex(dwExStyle, 8) + "\n";
}

void CResourceListing::Caption(std::string_view cp932) {
  Line() += "CAPTION ";
  Quote(cp932);
  m_strText += '\n';
}

void CResourceListing::Font(unsigned nPointSize, std::string_view cp932) {
  Line() += "FONT " + std::to_string(nPointSize) + " ";
  Quote(cp932);
  m_strText += '\n';
}

void CResourceListing::Control(std::string_view className, int nID, int x, int y, int cx, int cy,
                               std::uint32_t dwStyle, std::string_view cp932, unsigned nOrdinal) {
  Line() += "CONTROL ";
  m_strText += className;
  m_strText += " " + std::to_string(nID) + " AT " + std::to_string(x) + "," + std::to_string(y) + " SIZE " +
               std::to_string(cx) + "," + std::to_string(cy) + " STYLE " + Hex(dwStyle, 8) + " ";
  // The number counts only when the text is empty. With neither a text nor a number, the line ends
  // in an empty pair of quotes.
  if (cp932.empty() && nOrdinal != 0)
    m_strText += "RESOURCE " + std::to_string(nOrdinal);
  else
    Quote(cp932);
  m_strText += '\n';
}

void CResourceListing::Icon(unsigned nID, std::uint16_t wLanguage) {
  Heading("ICON", nID, wLanguage) += "\n";
}

void CResourceListing::IconImage(int cx, int cy, std::span<const unsigned char> bytes) {
  // FNV-1a: enough to tell a picture that came through whole from one that did not.
  std::uint32_t nHash = 2166136261u;
  // The product wraps modulo 2 to the 32nd, as the hash requires. An empty picture leaves the
  // start value, listed as 0x811C9DC5.
  for (unsigned char ch : bytes)
    nHash = (nHash ^ ch) * 16777619u;
  Line() += "IMAGE " + std::to_string(cx) + "x" + std::to_string(cy) + " BYTES " + std::to_string(bytes.size()) +
            " FNV1A " + Hex(nHash, 8) + "\n";
}

void CResourceListing::Version(std::uint16_t wLanguage, const std::uint16_t (&fileVersion)[4],
                               const std::uint16_t (&productVersion)[4], std::uint32_t dwFlagsMask,
                               std::uint32_t dwFlags, std::uint32_t dwOS, std::uint32_t dwType,
                               std::uint32_t dwSubtype) {
  auto dotted = [](const std::uint16_t (&parts)[4]) {
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
           std::to_string(parts[3]);
  };
  m_nDepth = 0;
  Line() += "VERSIONINFO LANGUAGE " + Hex(wLanguage, 4) + "\n";
  m_nDepth = 1;
  Line() += "FILEVERSION " + dotted(fileVersion) + " PRODUCTVERSION " + dotted(productVersion) + "\n";
  Line() += "FLAGSMASK " + Hex(dwFlagsMask, 8) + " FLAGS " + Hex(dwFlags, 8) + " OS " + Hex(dwOS, 8) + " TYPE " +
            Hex(dwType, 8) + " SUBTYPE " + Hex(dwSubtype, 8) + "\n";
}

void CResourceListing::VersionStrings(std::string_view blockName) {
  // Set rather than raised, so that a second block returns to the level of the first instead of
  // nesting under its values.
  m_nDepth = 1;
  Line() += "BLOCK ";
  Quote(blockName);
  m_strText += '\n';
  m_nDepth = 2;
}

void CResourceListing::VersionValue(std::string_view name, std::string_view cp932) {
  Line() += "VALUE ";
  Quote(name);
  m_strText += ' ';
  Quote(cp932);
  m_strText += '\n';
}

void CResourceListing::Translation(std::uint16_t wLanguage, std::uint16_t wCodePage) {
  // Leaves the depth of the string block's values, so the translation stands beside the block, not
  // inside it.
  m_nDepth = 1;
  Line() += "TRANSLATION " + Hex(wLanguage, 4) + " " + std::to_string(wCodePage) + "\n";
}

void CResourceListing::Fault(std::string_view what) {
  ++m_nFailures;
  // Written at the current depth, so the note appears among the items of the resource being read.
  // The words are the reader's own and are not quoted or escaped.
  Line() += "FAULT ";
  m_strText += what;
  m_strText += '\n';
}
