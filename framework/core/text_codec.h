// Conversions between the program's code page 932 text and the text of the
// system (file names, system messages, the terminal), which is in the user's
// locale encoding.
//
// The program keeps its text as code page 932 bytes and converts only where a
// person or the system reads it. A locale whose encoding is plain ASCII (the
// "C" locale) is treated as UTF-8, so that Japanese messages stay readable.
//
// What code page 932 cannot hold is escaped where text comes into it, so that
// a file name stays whole on its way to the screen: a character that code
// page 932 lacks ("é" of "café") becomes 0xFF, "U" and six hex digits of its
// code point, and a byte that is no text of its encoding becomes 0xFF, "X"
// and two hex digits. 0xFF is no byte of code page 932 text, so nothing else
// reads as an escape. Where the text leaves for the screen (TextToUtf8 and
// what is built on it) an escaped character comes back as itself and an
// escaped byte as the text "\xHH". The same escape serves any system whose
// names are wider than code page 932 (UTF-16 names: a character code page 932
// lacks, or a lone surrogate, escaped the same way). Other bytes that are no
// code page 932 text become "?" on the screen.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/cstring.h"

// Code page 932 text for text in the locale encoding, with escapes for what
// code page 932 cannot hold.
CString TextFromSystem(std::string_view systemText);
// Text in the locale encoding for code page 932 text. A text that the locale
// encoding cannot show in full (Japanese in a Latin-1 locale) comes back
// whole in UTF-8: every character stays readable by anything that reads
// UTF-8, where replacing them would lose them.
std::string TextToSystem(std::string_view cp932Text);
// The same for UTF-8 text; needs no conversion (and so no free file
// descriptor or memory for one) in a UTF-8 or ASCII locale.
std::string Utf8ToSystem(std::string_view utf8Text);
// True when the locale encoding is UTF-8 (or plain ASCII, taken as UTF-8).
bool SystemTakesUtf8();
// True when the bytes are text in the locale encoding (plain ASCII taken as
// UTF-8): whole characters of it, none cut off at the end.
bool IsSystemText(std::string_view bytes);
// Code page 932 text for UTF-8 text (the encoding of the program's sources),
// with escapes for what code page 932 cannot hold.
CString TextFromUtf8(std::string_view utf8Text);
// UTF-8 text for code page 932 text; escapes are read back.
std::string TextToUtf8(std::string_view cp932Text);
