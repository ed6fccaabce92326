#include "engine/line_kind.h"

#include "engine/line_tokens.h"

LineClass ClassifyLine(std::string_view token) {
  if (token.starts_with('h'))
    return {LineKind::Ignored, -1};
  if (token.size() >= 2) {
    switch (static_cast<unsigned char>(token[0]) << 8 | static_cast<unsigned char>(token[1])) {
      case 'l' << 8 | 'g': return {LineKind::Attribute, 0};
      case 'l' << 8 | 'y': return {LineKind::Attribute, 1};
      case 'l' << 8 | 't': return {LineKind::Attribute, 2};
      case 'l' << 8 | 'c': return {LineKind::Attribute, 3};
      case 'c' << 8 | 'n': return {LineKind::Attribute, token.size() <= 4 ? 4 : 5};
      case 'c' << 8 | 'c': return {LineKind::Attribute, 6};
      case 'p' << 8 | 'n': return {LineKind::Attribute, 7};
      case 'l' << 8 | 'w': return {LineKind::Attribute, 8};
      default: break;
    }
  }
  if (token.starts_with("msg") || token.starts_with("msz"))
    return {LineKind::Message, kMessageSlot};
  if (token.starts_with('#'))
    return {LineKind::Reset, kMessageSlot};
  return {LineKind::Body, -1};
}

LineClass ClassifyLineOf(std::string_view line) {
  // Most lines are body lines whose first byte begins no tag at all: that
  // byte alone decides them.
  const std::string_view first = FirstToken(line, 1);
  if (first.empty())
    return {LineKind::Body, -1};
  switch (first[0]) {
    case 'h': case 'l': case 'c': case 'p': case 'm': case '#': break;
    default: return {LineKind::Body, -1};
  }
  // The tags are at most three bytes long, and "cn" tokens are told apart by
  // whether they are longer than four: five bytes of the token decide.
  constexpr std::size_t kDeciding = 5;
  return ClassifyLine(FirstToken(line, kDeciding));
}
