// The system's encoding of text and its conversions, under the text codec
// (text_codec.h), which adds the escapes and decides what becomes of what
// does not convert; the converters are the codec's alone. Defined by the
// backend: framework/core/posix/text_encoding.cpp (iconv; the system's text
// is in the locale's encoding) and framework/core/win32/text_encoding.cpp
// (the Windows API's conversions, code page 932 named explicitly; the
// system's text is UTF-8).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The system's converter behind a decoder or an encoder; the backend's.
class CTextConverter;

enum class Encoding {
  System,       // the system's text (text_codec.h)
  Utf8,         // the program's sources and the screen's text
  CodePage932,  // the program's own text
};

// Reads the characters of a text of one encoding.
class CTextDecoder {
public:
  explicit CTextDecoder(Encoding eFrom);
  ~CTextDecoder();
  CTextDecoder(const CTextDecoder&) = delete;
  CTextDecoder& operator=(const CTextDecoder&) = delete;

  // False when the system cannot read the encoding.
  bool IsOpen() const;
  // Appends the code points of the characters the text begins with and takes
  // their bytes off it, as far as it holds characters: then the text is
  // empty, or begins with a byte that is no text of the encoding (or the
  // first of a character cut off at the end), which the caller takes off.
  // REQUIRES: IsOpen() (checked in debug builds).
  void Decode(std::string_view& text, std::u32string& codePoints);

private:
  std::unique_ptr<CTextConverter> m_pConverter;  // from the encoding to code points
};

// Writes characters in code page 932.
class CCodePage932Encoder {
public:
  CCodePage932Encoder();
  ~CCodePage932Encoder();
  CCodePage932Encoder(const CCodePage932Encoder&) = delete;
  CCodePage932Encoder& operator=(const CCodePage932Encoder&) = delete;

  // False when the system cannot write code page 932.
  bool IsOpen() const;
  // Appends the character's bytes in code page 932; false, appending
  // nothing, when code page 932 does not hold the character.
  // REQUIRES: IsOpen() (checked in debug builds).
  bool Append(char32_t cp, std::string& out);

private:
  std::unique_ptr<CTextConverter> m_pConverter;  // from code points to code page 932
};

// True when the system's text is UTF-8: always on Windows; on Linux when the
// locale's encoding is UTF-8 (or plain ASCII, taken as UTF-8).
bool SystemTakesUtf8();
// True when the bytes are the system's text: whole characters of its
// encoding, none cut off at the end. On Windows that is UTF-8 as Unicode
// defines it (no overlong form, no surrogate, nothing above U+10FFFF).
bool IsSystemText(std::string_view bytes);
// The system's text for UTF-8 text; nullopt when the system's encoding
// cannot hold every character of it, or the system cannot convert it.
std::optional<std::string> SystemTextFromUtf8(std::string_view utf8Text);
