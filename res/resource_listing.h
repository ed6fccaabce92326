// CResourceListing: a program's resources written out as text, one line per
// item, every text in code page 932 (the program's own encoding).
//
// Two readers fill it: list_resources from the tables the Linux build reads
// (res/kem_resources.cpp), and the Windows build's reader from the resources
// compiled into kem.exe. Both call the same operations in the same order
// (each kind of resource by ascending number), so that the two listings are
// equal byte for byte exactly when every text, number, size and style came
// through the resource compiler unchanged.
//
// In a listed text, a tab, a line feed, a carriage return, a quote and a
// backslash are escaped as in C, other control bytes as \xHH; a code page 932
// character (lead byte and trail byte) is kept as it is, also when its trail
// byte is a backslash. A text that is no well-formed code page 932 is listed
// with its bytes escaped and counted as a failure (Failures).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CResourceListing {
public:
  // A string of the string table, in the language given.
  void String(unsigned nID, std::uint16_t wLanguage, std::string_view cp932);

  // A menu, then its popups and their items in order from the top; a popup
  // holds the items listed after it up to EndPopup.
  void Menu(unsigned nID, std::uint16_t wLanguage);
  // nFlags: the popup's flags (MF_ bits) other than those that only give the
  // template's shape (a popup, the last item).
  void Popup(std::uint32_t nFlags, std::string_view cp932);
  void EndPopup();
  void MenuItem(unsigned nID, std::uint32_t nFlags, std::string_view cp932);
  void Separator();

  // An accelerator table, then its entries in order of precedence. fVirt
  // without the bit that marks the table's last entry.
  void Accelerators(unsigned nID, std::uint16_t wLanguage);
  void Accelerator(std::uint8_t fVirt, std::uint16_t wKey, std::uint16_t wCommand);

  // A dialog template, then its controls in tab order. Positions and sizes
  // are dialog units; a caption or font name is given only when the
  // template has one.
  void Dialog(unsigned nID, std::uint16_t wLanguage, int x, int y, int cx, int cy, std::uint32_t dwStyle,
              std::uint32_t dwExStyle);
  void Caption(std::string_view cp932);
  void Font(unsigned nPointSize, std::string_view cp932);
  // A control whose text is a text (cp932) or, for an icon, the number of a
  // resource (nOrdinal, with an empty text).
  void Control(std::string_view className, int nID, int x, int y, int cx, int cy, std::uint32_t dwStyle,
               std::string_view cp932, unsigned nOrdinal);

  // An icon group, then its pictures, each with its bytes (which are listed
  // as their length and a checksum).
  void Icon(unsigned nID, std::uint16_t wLanguage);
  void IconImage(int cx, int cy, std::span<const unsigned char> bytes);

  // The version block: the fixed part (each version as its four parts, most
  // significant first), the string block of a language and code page with
  // its values, and the translations.
  void Version(std::uint16_t wLanguage, const std::uint16_t (&fileVersion)[4],
               const std::uint16_t (&productVersion)[4], std::uint32_t dwFlagsMask, std::uint32_t dwFlags,
               std::uint32_t dwOS, std::uint32_t dwType, std::uint32_t dwSubtype);
  void VersionStrings(std::string_view blockName);
  void VersionValue(std::string_view name, std::string_view cp932);
  void Translation(std::uint16_t wLanguage, std::uint16_t wCodePage);

  // A reader's note of something it could not list faithfully (a text with
  // no code page 932 form, a template that ends early); it is counted, and
  // written to the listing so that a comparison shows where.
  void Fault(std::string_view what);

  // The listing so far.
  const std::string& Text() const { return m_strText; }
  // How many texts were no well-formed code page 932, and how many faults
  // the reader noted.
  int Failures() const { return m_nFailures; }

private:
  // Starts the line of a resource ("MENU 128 LANGUAGE 0x0411"); the lines
  // after it, up to the next resource, are its items.
  std::string& Heading(std::string_view kind, unsigned nID, std::uint16_t wLanguage);
  // Starts a line at the current depth.
  std::string& Line();
  // Appends the text quoted and escaped.
  void Quote(std::string_view cp932);

  std::string m_strText;  // the listing
  int m_nDepth = 0;       // how far the next line is indented
  int m_nFailures = 0;    // texts that were no code page 932, and faults noted
};
