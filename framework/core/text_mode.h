// The text mode of the files the program reads and writes, stated once.
//
//   Reading: a line ends at a LF byte; a CR directly before the LF belongs to
//   the line end, a CR anywhere else is part of the line. A 0x1A byte
//   (Ctrl-Z) ends the input: neither it nor anything after it is read. The
//   last line needs no line end; an empty last segment is no line. Lines have
//   any length and may hold zero bytes.
//   Writing: every line reaches the file followed by CR LF.
#pragma once

#include <string_view>

inline constexpr char kLineFeed = '\n';
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kEndOfText = '\x1a';
inline constexpr std::string_view kLineEnd = "\r\n";
