#include "framework/ui/ini_text.h"

#include <cassert>
#include <cstdint>

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kByteArrayOpen = "@ByteArray(";

// A decoded value is a row of units: a character (a code point, from the
// file's ASCII or from an escape) or, at kRawByte and above, a byte of the
// file taken as it is (any byte from 0x80 up, which may or may not be UTF-8).
using Units = std::vector<std::uint32_t>;
constexpr std::uint32_t kRawByte = 0x110000;

bool IsSpace(char ch) { return ch == ' ' || ch == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back()))
    text.remove_suffix(1);
  return text;
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9')
    return ch - '0';
  if (ch >= 'a' && ch <= 'f')
    return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F')
    return ch - 'A' + 10;
  return -1;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// True when the bytes are UTF-8 (shortest forms, no surrogates).
bool IsUtf8(std::string_view text) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = byte(i);
    std::size_t nTrail = lead < 0x80                   ? 0
                         : lead >= 0xC2 && lead <= 0xDF ? 1
                         : lead >= 0xE0 && lead <= 0xEF ? 2
                         : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                        : 4;
    if (nTrail == 4 || i + nTrail >= text.size())
      return false;
    for (std::size_t k = 1; k <= nTrail; ++k)
      if ((byte(i + k) & 0xC0) != 0x80)
        return false;
    if (nTrail > 1 && ((lead == 0xE0 && byte(i + 1) < 0xA0) || (lead == 0xED && byte(i + 1) >= 0xA0) ||
                       (lead == 0xF0 && byte(i + 1) < 0x90) || (lead == 0xF4 && byte(i + 1) >= 0x90)))
      return false;
    i += nTrail + 1;
  }
  return true;
}

// A section name or key as written: "%XX" and "%UXXXX" stand for a
// character; any other byte is itself.
std::string UnescapeName(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t nDigits = text[i] != '%' ? 0 : i + 1 < text.size() && text[i + 1] == 'U' ? 4 : 2;
    std::size_t first = i + 1 + (nDigits == 4 ? 1 : 0);
    std::uint32_t cp = 0;
    bool bEscape = nDigits != 0 && first + nDigits <= text.size();
    for (std::size_t k = 0; bEscape && k < nDigits; ++k) {
      int digit = HexDigit(text[first + k]);
      bEscape = digit >= 0;
      cp = cp * 16 + static_cast<std::uint32_t>(digit);
    }
    if (bEscape && !(cp >= 0xD800 && cp <= 0xDFFF)) {
      AppendUtf8(out, cp);
      i = first + nDigits - 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A section name or key to write: plain, with "%XX" only for the bytes that
// would end it or change its meaning.
std::string EscapeName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(name[i]);
    bool bEdge = (i == 0 || i + 1 == name.size()) && ch == ' ';
    if (ch < 0x20 || ch == 0x7F || bEdge || std::string_view("[]=;#%\\\"").find(static_cast<char>(ch)) != std::string_view::npos) {
      out += '%';
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

// Reads the escape after a backslash at text[i]; moves i past it and adds
// the character to units. A backslash that ends the line stands for itself:
// a line never goes on over the next one.
bool ReadEscape(std::string_view text, std::size_t& i, Units& units) {
  if (++i >= text.size()) {
    units.push_back('\\');
    return true;
  }
  char ch = text[i++];
  switch (ch) {
    case 'a': units.push_back('\a'); return true;
    case 'b': units.push_back('\b'); return true;
    case 'f': units.push_back('\f'); return true;
    case 'n': units.push_back('\n'); return true;
    case 'r': units.push_back('\r'); return true;
    case 't': units.push_back('\t'); return true;
    case 'v': units.push_back('\v'); return true;
    case '\\': case '"': case '\'': case '?': case ';': case ',': units.push_back(static_cast<unsigned char>(ch)); return true;
    case 'x': {
      std::uint32_t cp = 0;
      std::size_t start = i;
      for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
        cp = cp * 16 + static_cast<std::uint32_t>(HexDigit(text[i]));
        if (cp > 0x10FFFF)
          return false;
      }
      if (i == start)
        return false;
      units.push_back(cp);
      return true;
    }
    default:
      if (ch >= '0' && ch <= '7') {
        std::uint32_t cp = static_cast<std::uint32_t>(ch - '0');
        for (int n = 1; n < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++n)
          cp = cp * 8 + static_cast<std::uint32_t>(text[i++] - '0');
        units.push_back(cp);
        return true;
      }
      return false;
  }
}

// The characters of a value as written after "="; none when it is malformed
// (an unclosed quote, text after the closing quote, an unknown escape, a
// quote inside unquoted text). An unquoted ";" starts a comment.
std::optional<Units> DecodeValue(std::string_view text) {
  Units units;
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i]))
    ++i;
  auto takeChar = [&] {
    unsigned char ch = static_cast<unsigned char>(text[i++]);
    units.push_back(ch < 0x80 ? ch : kRawByte + ch);
  };
  if (i < text.size() && text[i] == '"') {
    for (++i;; ) {
      if (i >= text.size())
        return std::nullopt;
      if (text[i] == '"')
        break;
      if (text[i] == '\\') {
        if (!ReadEscape(text, i, units))
          return std::nullopt;
      } else {
        takeChar();
      }
    }
    for (++i; i < text.size() && IsSpace(text[i]);)
      ++i;
    if (i < text.size() && text[i] != ';')
      return std::nullopt;
    return units;
  }
  std::size_t nKept = 0;  // units up to the last one that is not trailing white space
  while (i < text.size() && text[i] != ';') {
    if (text[i] == '"')
      return std::nullopt;
    if (text[i] == '\\') {
      if (!ReadEscape(text, i, units))
        return std::nullopt;
      nKept = units.size();
    } else {
      bool bSpace = IsSpace(text[i]);
      takeChar();
      if (!bSpace)
        nKept = units.size();
    }
  }
  units.resize(nKept);
  return units;
}

bool StartsWith(const Units& units, std::string_view prefix) {
  if (units.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (units[i] != static_cast<unsigned char>(prefix[i]))
      return false;
  return true;
}

// The bytes a value's characters stand for; none when it is no text (a
// typed value other than bytes, or characters that cannot be bytes).
std::optional<std::string> ValueBytes(const Units& units) {
  std::string out;
  if (StartsWith(units, kByteArrayOpen) && units.back() == ')') {
    for (std::size_t i = kByteArrayOpen.size(); i + 1 < units.size(); ++i) {
      if (units[i] >= kRawByte)
        out += static_cast<char>(units[i] - kRawByte);
      else if (units[i] < 0x100)
        out += static_cast<char>(units[i]);
      else
        return std::nullopt;
    }
    return out;
  }
  std::size_t first = 0;
  if (StartsWith(units, "@@"))
    first = 1;
  else if (StartsWith(units, "@"))
    return std::nullopt;
  for (std::size_t i = first; i < units.size(); ++i) {
    std::uint32_t cp = units[i];
    if (cp >= kRawByte) {
      out += static_cast<char>(cp - kRawByte);
    } else if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // An escaped pair of UTF-16 halves is one character.
      AppendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00));
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      return std::nullopt;
    } else {
      AppendUtf8(out, cp);
    }
  }
  return out;
}

// A value as it is written after "=".
std::string EncodeValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  bool bText = IsUtf8(value);
  for (char ch : value)
    bText = bText && static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F;
  std::string out;
  if (!bText) {
    // Bytes: printable ASCII as it is, every other byte as "\xHH"; a hex
    // digit right after such an escape is escaped too, as it would lengthen it.
    out = kByteArrayOpen;
    bool bAfterHex = false;
    for (char ch : value) {
      unsigned char byte = static_cast<unsigned char>(ch);
      bool bPlain = byte >= 0x20 && byte < 0x7F && std::string_view("\\\";,").find(ch) == std::string_view::npos &&
                    !(bAfterHex && HexDigit(ch) >= 0);
      if (bPlain) {
        out += ch;
      } else {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
      }
      bAfterHex = !bPlain;
    }
    return out + ")";
  }
  if (!value.empty() && value.front() == '@')
    out += '@';
  for (char ch : value) {
    if (ch == '\\' || ch == '"')
      out += '\\';
    out += ch;
  }
  bool bQuote = value.find_first_of(";,") != std::string_view::npos ||
                (!value.empty() && (IsSpace(value.front()) || IsSpace(value.back())));
  return bQuote ? '"' + out + '"' : out;
}

}  // namespace

bool CIniText::Parse(std::string_view text) {
  m_lines.clear();
  m_strBom.clear();
  if (text.substr(0, kBom.size()) == kBom) {
    m_strBom = kBom;
    text.remove_prefix(kBom.size());
  }
  // Physical lines; a CR right before the LF belongs to the line end.
  std::vector<Line> physical;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t lf = text.find('\n', pos);
    Line line{};
    line.text = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    line.end = lf == std::string_view::npos ? "" : "\n";
    if (!line.end.empty() && !line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.end = "\r\n";
    }
    physical.push_back(std::move(line));
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
  }

  bool bComplete = text.find('\0') == std::string_view::npos;
  std::string section;
  for (std::size_t i = 0; i < physical.size(); ++i) {
    Line line = std::move(physical[i]);
    std::string_view body = Trim(line.text);
    if (body.empty()) {
      line.kind = Kind::Blank;
    } else if (body.front() == ';' || body.front() == '#') {
      line.kind = Kind::Comment;
    } else if (body.front() == '[') {
      line.kind = Kind::Section;
      if (body.size() < 2 || body.back() != ']')
        bComplete = false;
      else
        section = UnescapeName(body.substr(1, body.size() - 2));
      line.name = section;
    } else {
      line.kind = Kind::Entry;
      std::size_t eq = line.text.find('=');
      std::string_view key = eq == std::string::npos ? std::string_view() : Trim(std::string_view(line.text).substr(0, eq));
      if (key.empty() || !DecodeValue(std::string_view(line.text).substr(eq + 1)))
        bComplete = false;
      line.name = UnescapeName(key);
    }
    line.section = section;
    m_lines.push_back(std::move(line));
  }
  return bComplete;
}

std::string CIniText::Text() const {
  std::vector<bool> keep(m_lines.size(), true);
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    if (m_lines[i].kind != Kind::Section || !m_lines[i].emptied)
      continue;
    std::size_t next = i + 1;
    bool bBare = true;
    for (; next < m_lines.size() && m_lines[next].kind != Kind::Section; ++next)
      bBare = bBare && (m_lines[next].kind == Kind::Blank || m_lines[next].kind == Kind::Removed);
    if (!bBare)
      continue;
    std::fill(keep.begin() + static_cast<std::ptrdiff_t>(i), keep.begin() + static_cast<std::ptrdiff_t>(next), false);
    // A section that was last takes the blank lines that separated it along.
    for (std::size_t k = i; next == m_lines.size() && k > 0 && m_lines[k - 1].kind == Kind::Blank; --k)
      keep[k - 1] = false;
  }
  std::string out = m_strBom;
  for (std::size_t i = 0; i < m_lines.size(); ++i)
    if (keep[i] && m_lines[i].kind != Kind::Removed)
      out += m_lines[i].text + m_lines[i].end;
  return out;
}

std::optional<std::string> CIniText::GetValue(std::string_view section, std::string_view key) const {
  for (const Line& line : m_lines) {
    if (line.kind != Kind::Entry || line.section != section || line.name != key)
      continue;
    std::optional<Units> units = DecodeValue(std::string_view(line.text).substr(line.text.find('=') + 1));
    return units ? ValueBytes(*units) : std::nullopt;
  }
  return std::nullopt;
}

void CIniText::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  assert(!section.empty() && !key.empty());
  std::string text = EscapeName(key) + "=" + EncodeValue(value);
  std::string header = "[" + EscapeName(section) + "]";
  std::size_t found = std::string::npos;
  std::size_t removed = std::string::npos;
  for (std::size_t i = m_lines.size(); i-- > 0;) {
    Line& line = m_lines[i];
    if (line.kind == Kind::Section && line.name == section) {
      line.text = header;  // the plain spelling, also where the file had it escaped
    } else if (line.kind == Kind::Entry && line.section == section && line.name == key) {
      if (found != std::string::npos)
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(found));
      found = i;
    } else if (line.kind == Kind::Removed && line.section == section && line.name == key) {
      removed = i;
    }
  }
  if (found == std::string::npos && removed != std::string::npos) {
    found = removed;
    m_lines[found].kind = Kind::Entry;
  }
  if (found != std::string::npos) {
    m_lines[found].text = text;
    return;
  }
  std::size_t pos = InsertionPoint(section);
  if (pos == std::string::npos) {
    if (!m_lines.empty() && m_lines.back().kind != Kind::Blank) {
      if (m_lines.back().end.empty())
        m_lines.back().end = NewLineEnd();
      m_lines.push_back(Line{Kind::Blank, "", NewLineEnd(), "", m_lines.back().section});
    }
    m_lines.push_back(Line{Kind::Section, header, NewLineEnd(), std::string(section), std::string(section)});
    pos = m_lines.size();
  }
  if (m_lines[pos - 1].end.empty())
    m_lines[pos - 1].end = NewLineEnd();
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(pos),
                 Line{Kind::Entry, text, NewLineEnd(), std::string(key), std::string(section)});
}

void CIniText::DeleteValue(std::string_view section, std::string_view key) {
  for (Line& line : m_lines) {
    if (line.kind == Kind::Entry && line.section == section && line.name == key)
      line.kind = Kind::Removed;
    else if (line.kind == Kind::Section && line.name == section)
      line.emptied = true;
  }
}

std::size_t CIniText::InsertionPoint(std::string_view section) const {
  std::size_t pos = std::string::npos;
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    const Line& line = m_lines[i];
    if (line.kind == Kind::Section && line.name == section)
      pos = i + 1;
    else if ((line.kind == Kind::Entry || line.kind == Kind::Removed) && line.section == section && pos != std::string::npos)
      pos = i + 1;
  }
  return pos;
}

std::string CIniText::NewLineEnd() const {
  for (const Line& line : m_lines)
    if (!line.end.empty())
      return line.end;
  return "\n";
}
