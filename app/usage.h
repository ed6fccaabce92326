// The two requests every command-line program answers without doing its work:
// "--help" and "--version".
#pragma once

#include <optional>

// When an argument is exactly "--help" or "--version" (the first such one
// decides), writes the usage or the version to standard output and returns
// the exit code: 0, or 1 when standard output cannot be written. Otherwise
// writes nothing and returns nothing, and the arguments keep their meaning.
// Nothing else is touched: no window, no conversion, no settings.
std::optional<int> AnswerHelpOrVersion(int argc, const char* const argv[]);
