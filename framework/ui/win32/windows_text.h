// Texts on their way to and from the Windows API, which reads and writes
// UTF-16. Private to framework/ui/win32.
//
// The program's own text is code page 932 bytes. It reaches Windows through
// an explicit conversion from code page 932, never through the system's ANSI
// code page, which is code page 932 only on a Windows whose system locale is
// Japanese: so Kem reads the same on every Windows. It goes the way of the
// screen's text on Linux, through the text codec's UTF-8 (TextToUtf8 of
// framework/core/text_codec.h), so that it reads the same as there too: an
// escaped character comes out as itself, an escaped byte as the text "\xHH";
// any other byte that is no code page 932 text becomes "?".
//
// Paths are spelled in UTF-8 by the program on Windows (the system's own
// spelling is UTF-16, which UTF-8 holds whole), and the resource tables are
// UTF-8 too.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/win32/wide_text.h"

// UTF-16 for code page 932 text, escapes read back.
std::wstring WideFromText(std::string_view cp932Text);
