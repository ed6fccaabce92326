// A deliberately plain model of the whole conversion, from the bytes of
// "temp.txt" to the bytes of "jwc_temp.txt", written for checking the engine:
// plain strings and vectors, no sharing, no cleverness.
#pragma once

#include <array>
#include <map>
#include <cstdint>
#include <string>
#include <vector>

#include "support/plain_order.h"

namespace plain_model {

// Sorts input lines by their first word into attribute, message and body lines, and gathers the
// body lines into groups that are reordered by key and written out again. A group carries a full
// snapshot of the ten slots, not just what changed, so it can move anywhere and Convert can still
// work out which attribute lines to restate before it. Slots 0 to 8 hold attribute lines and slot
// 9 the message line; an empty string means not set.
struct Group {
  std::int32_t key = 0;
  std::array<std::string, 10> attr;
  std::vector<std::string> lines;
};

// The lines of the input as a text-mode reader sees them.
inline std::vector<std::string> Lines(std::string input) {
  std::size_t eof = input.find('\x1a');
  if (eof != std::string::npos)
    input.resize(eof);
  std::vector<std::string> lines;
  std::string line;
  for (char ch : input) {
    // A '\r' is dropped only in front of '\n', so "a\r\nb\r" gives "a" and "b\r". The final line
    // counts without a '\n' unless it is empty.
    if (ch == '\n') {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(ch);
    }
  }
  if (!line.empty())
    lines.push_back(line);
  return lines;
}

inline std::string FirstWord(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ')
    ++i;
  std::string word;
  while (i < line.size() && line[i] != ' ')
    word.push_back(line[i++]);
  return word;
}

// A word shorter than the tag compares unequal, so "l" or an empty word matches nothing, and a
// blank line ends up as a body line.
inline bool Begins(const std::string& word, const std::string& tag) { return word.compare(0, tag.size(), tag) == 0; }

// Slot of an attribute line, 9 for message and reset lines, -1 for body lines, -2 for ignored lines.
inline int SlotOf(const std::string& word) {
  if (Begins(word, "h")) return -2;
  if (Begins(word, "lg")) return 0;
  if (Begins(word, "ly")) return 1;
  if (Begins(word, "lt")) return 2;
  if (Begins(word, "lc")) return 3;
  // The word's length picks the slot: "cn12" goes to 4, "cn123" to 5.
  if (Begins(word, "cn")) return word.size() <= 4 ? 4 : 5;
  if (Begins(word, "cc")) return 6;
  if (Begins(word, "pn")) return 7;
  if (Begins(word, "lw")) return 8;
  if (Begins(word, "msg") || Begins(word, "msz") || Begins(word, "#")) return 9;
  return -1;
}

// The body lines of a text, counted, as a text-mode reader sees its lines.
inline std::map<std::string, int> BodyLineCounts(const std::string& text) {
  std::map<std::string, int> counts;
  for (const std::string& line : Lines(text))
    if (SlotOf(FirstWord(line)) == -1)
      ++counts[line];
  return counts;
}

inline std::int32_t Number(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= 9 && text[i] <= 13)))
    ++i;
  bool minus = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    minus = text[i++] == '-';
  // Unsigned, so that too many digits wrap instead of overflowing: "4294967297" gives 1.
  std::uint32_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    value = value * 10 + std::uint32_t(text[i++] - '0');
  if (minus)
    value = 0 - value;
  if (value != 0)
    return std::int32_t(value);
  // Reached only when the digits gave zero: a lone letter counts as a hexadecimal digit, "a" as 10
  // and "f" as 15, while "a1" stays 0.
  if (text.size() == 1 && text[0] >= 'a' && text[0] <= 'f')
    return 10 + (text[0] - 'a');
  return 0;
}

inline std::string Convert(const std::string& input) {
  std::array<std::string, 10> first, cur;
  std::vector<Group> groups;
  Group current;
  current.key = 100;
  bool changed = false;
  // 0: no message; 1: a message line waits for its first body line; 2: the message's group is
  // open.
  int msg = 0;
  for (const std::string& line : Lines(input)) {
    const std::string word = FirstWord(line);
    const int slot = SlotOf(word);
    if (slot == -2)
      continue;
    if (slot >= 0 && slot <= 8) {
      if (first[slot].empty())
        first[slot] = line;
      cur[slot] = line;
      changed = true;
    } else if (slot == 9 && !Begins(word, "#")) {
      cur[9] = line;
      msg = 1;
    } else if (slot == 9) {
      // The first "#" of the input is only noted and leaves msg alone; later ones end the message
      // and force a new group at the next body line.
      if (first[9].empty()) {
        first[9] = line;
      } else {
        cur[9].clear();
        msg = 0;
        changed = true;
      }
    } else {
      // Groups start at body lines, so several attribute lines in a row make one group. The group
      // pushed here is the finished one, which may have no lines.
      bool commit = msg == 1 || (changed && msg == 0);
      if (commit) {
        groups.push_back(current);
        current.lines.clear();
        current.attr = cur;
        std::uint32_t g = std::uint32_t(Number(cur[0].size() > 2 ? cur[0].substr(2) : ""));
        std::uint32_t y = std::uint32_t(Number(cur[1].size() > 2 ? cur[1].substr(2) : ""));
        // "lg3" and "ly2" give 302; the sum is unsigned so that it wraps.
        current.key = std::int32_t(100 * g + y);
        if (msg == 1)
          msg = 2;
        else
          changed = false;
      } else if (changed && msg == 2) {
        // Inside a message a changed attribute replaces the open group's snapshot, and its key
        // stays.
        current.attr = cur;
      }
      current.lines.push_back(line);
    }
  }
  groups.push_back(current);

  std::vector<std::int32_t> keys;
  for (const Group& group : groups)
    keys.push_back(group.key);
  std::vector<Group> sorted;
  // Groups with equal keys may change places, so a stable sort could give other output.
  for (std::size_t from : plain_order::Order(keys))
    sorted.push_back(groups[from]);

  std::string out = "hd\r\n";
  auto put = [&out](const std::string& line) { out += line + "\r\n"; };
  std::array<std::string, 10> state;
  if (!sorted.empty()) {
    state = sorted[0].attr;
    for (const std::string& line : state)
      if (!line.empty())
        put(line);
  }
  for (const Group& group : sorted) {
    for (int slot = 0; slot < 10; ++slot) {
      if (group.attr[slot] != state[slot]) {
        // A slot that becomes empty is recorded but writes nothing.
        state[slot] = group.attr[slot];
        if (!state[slot].empty())
          put(state[slot]);
      }
    }
    for (const std::string& line : group.lines)
      put(line);
    // Clearing the slot makes a following group with the same message line write it again.
    if (state[9] == "msg" || state[9] == "msz") {
      put("#");
      state[9].clear();
    }
  }
  for (int slot = 0; slot < 9; ++slot)
    if (!first[slot].empty())
      put(first[slot]);
  return out;
}

}  // namespace plain_model
