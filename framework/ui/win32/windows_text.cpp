#include "framework/ui/win32/windows_text.h"

#include "framework/core/text_codec.h"

std::wstring WideFromText(std::string_view cp932Text) { return WideFromUtf8(TextToUtf8(cp932Text)); }
