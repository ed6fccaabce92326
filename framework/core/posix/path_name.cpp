// Names of files on POSIX: bytes, compared as they are.
#include "framework/core/path_name.h"

bool IsSamePathName(std::string_view first, std::string_view second) { return first == second; }
