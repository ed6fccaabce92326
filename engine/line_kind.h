// The kinds of input line, told apart by the leading bytes of the first token.
#pragma once

#include <cstdint>
#include <string_view>

enum class LineKind : std::uint8_t {
  Ignored,    // first token begins with "h"
  Attribute,  // one of the attribute tags; see the slot
  Message,    // "msg" or "msz"
  Reset,      // "#"
  Body,       // anything else, an empty first token included
};

// Attribute slots: one per tag, and slot 9 for message and reset lines.
inline constexpr int kSlotCount = 10;
inline constexpr int kMessageSlot = 9;

struct LineClass {
  LineKind m_kind;
  int m_nSlot;  // 0 to 9 for attribute, message and reset lines; -1 otherwise
};

// Classifies a line by its first token. A token begins with a tag when its
// first bytes are exactly the tag; case matters. "cn" tokens of up to 4 bytes
// go to slot 4, longer ones to slot 5.
LineClass ClassifyLine(std::string_view firstToken);

// Classifies a whole line: ClassifyLine of its first token (see FirstToken),
// of which it reads no more than the first five bytes.
LineClass ClassifyLineOf(std::string_view line);
