// UTF-8 and UTF-16, the two spellings of a name on Windows: the program
// spells paths and the system's messages in UTF-8, the Windows API reads and
// writes UTF-16. Private to the Win32 backends.
#pragma once

#include <string>
#include <string_view>

// UTF-16 for UTF-8 text; a byte that is no UTF-8 becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8Text);
// UTF-8 for UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wideText);
