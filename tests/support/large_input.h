// An input of some 40 MB, whose output takes a while to write: the runs
// that step in while kem reads or writes (on Linux and under Wine) use it.
#pragma once

#include <string>

inline const std::string& LargeInput() {
  static const std::string input = [] {
    std::string text;
    text.reserve(40u << 20);
    for (int i = 0; i < 1000000; ++i)
      text += "lg " + std::to_string(i % 977) + "\r\n0 0 10 10 20 20 30 30 " + std::to_string(i) + "\r\n";
    return text;
  }();
  return input;
}
