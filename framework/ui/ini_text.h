// CIniText: the text of an INI file held as its lines, so that a change
// rewrites only the lines it concerns.
//
// A line is blank, a comment (";" or "#" first), a section header
// ("[name]"), or an entry ("key=value"). A line is always one line: a
// backslash at its end is part of its value and joins nothing, so a line
// that a person ended with a backslash can never take the next line (a
// section header, say) into its value. Lines that no change touches are
// written back byte for byte, line ends and a leading byte-order mark
// included, so comments, other sections, other keys and the file's own
// layout survive.
//
// Names and values are bytes. Section names and keys may be escaped as
// "%XX" or "%UXXXX" (the escaped form is read; the plain one is written).
// A value may be quoted and may hold backslash escapes: "\\", "\"", "\t",
// "\n", "\r", "\a", "\b", "\f", "\v", "\'", "\?", "\;", "\,", "\0" to "\377"
// (octal) and "\xH..." (hexadecimal): each of these stands for a character,
// written to the value in UTF-8. A value that begins with "@" is a typed
// one: "@@..." is text beginning with "@", "@ByteArray(...)" holds bytes
// (each character from 0 to 255 stands for that byte, other bytes of the
// file are taken as they are), and any other type is no text at all. A
// value that is UTF-8 text without control characters is written as it
// is, quoted and escaped only where it must be; any other bytes are written
// in the byte form, so every byte string comes back exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/types.h"

class CIniText {
public:
  // Takes the file's bytes. False when some line is none of the four kinds
  // (or a section header, key or value is malformed, or a byte is 0): the
  // text did not parse completely, and no value of it is to be trusted.
  bool Parse(std::string_view text);
  // The file's bytes: the lines as read, with the changes made since.
  std::string Text() const;

  // The value's bytes; none when the entry is missing or is no text.
  // The first of several entries of that name counts.
  std::optional<std::string> GetValue(std::string_view section, std::string_view key) const;
  // Sets the value: in place of the entry's first line (further lines of that
  // key go), else in place of its first line that DeleteValue removed, else
  // as a new last entry of the section, which is added at the end of the text
  // when missing. The section's header is written plainly.
  // REQUIRES: section and key are not empty (checked in debug builds).
  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  // Removes the entry (every line of that key in the section); the other
  // keys and the comments of the section stay. A header left with nothing
  // but blank lines below it goes as well.
  void DeleteValue(std::string_view section, std::string_view key);

private:
  // Removed: an entry that DeleteValue took out; it is not written, and a
  // value set afterwards under its key takes its place.
  enum class Kind { Blank, Comment, Section, Entry, Removed };
  struct Line {
    Kind kind;              // what the line is
    std::string text;       // its bytes without the line end
    std::string end;        // "\n", "\r\n", or "" for a last line without one
    std::string name;       // the section's name, or the entry's key, unescaped
    std::string section;    // the section the line belongs to, unescaped; "" before the first header
    bool emptied = false;   // a header whose section lost entries to DeleteValue
  };

  // Where a new entry of the section goes: after its last entry (or removed
  // entry), or after its last header; npos when there is no such section.
  std::size_t InsertionPoint(std::string_view section) const;
  // The line end a new line takes.
  std::string NewLineEnd() const;

  std::vector<Line> m_lines;  // the file's lines in order
  std::string m_strBom;       // a UTF-8 byte-order mark before the first line, kept as it was
};
