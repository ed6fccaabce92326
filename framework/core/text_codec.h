// Conversions between the program's code page 932 text and the text of the
// system (file names, system messages, standard error) as the program holds
// it in narrow strings: on Linux in the encoding of the user's locale; on
// Windows in UTF-8, which the Windows backends (of the core and of the window
// side) convert to UTF-16 at every call of the Windows API, so that every
// name the system has fits.
//
// The program keeps its text as code page 932 bytes and converts only where a
// person or the system reads it. On Linux a locale whose encoding is plain
// ASCII (the "C" locale) is treated as UTF-8, so that Japanese messages stay
// readable. The conversions themselves are the system's (text_encoding.h):
// iconv on Linux; on Windows the Windows API with code page 932 named
// explicitly, never the ANSI code page. A text converts the same on both.
//
// What code page 932 cannot hold is escaped where text comes into it, so that
// a file name stays whole on its way to the screen: a character that code
// page 932 lacks ("é" of "café") becomes 0xFF, "U" and six hex digits of its
// code point, and a byte that is no text of its encoding becomes 0xFF, "X"
// and two hex digits. 0xFF is no byte of code page 932 text, so nothing else
// reads as an escape. Where the text leaves for the screen (TextToUtf8 and
// what is built on it) an escaped character comes back as itself and an
// escaped byte as the text "\xHH". On Windows, whose names are UTF-16, a
// character of a name that code page 932 lacks is escaped the same way. Other
// bytes that are no code page 932 text become "?" on the screen.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/cstring.h"
#include "framework/core/text_encoding.h"

// Code page 932 text for the system's text, with escapes for what code page
// 932 cannot hold.
CString TextFromSystem(std::string_view systemText);
// The system's text for code page 932 text. On Linux a text that the locale's
// encoding cannot show in full (Japanese in a Latin-1 locale) comes back
// whole in UTF-8: every character stays readable by anything that reads
// UTF-8, where replacing them would lose them.
std::string TextToSystem(std::string_view cp932Text);
// The same for UTF-8 text; needs no conversion (and so no free file
// descriptor or memory for one) where the system takes UTF-8.
std::string Utf8ToSystem(std::string_view utf8Text);
// Code page 932 text for UTF-8 text (the encoding of the program's sources),
// with escapes for what code page 932 cannot hold.
CString TextFromUtf8(std::string_view utf8Text);
// UTF-8 text for code page 932 text; escapes are read back.
std::string TextToUtf8(std::string_view cp932Text);
