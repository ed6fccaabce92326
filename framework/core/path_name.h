// Whether two names of files are one file's name, by the rules of the
// system the program runs on. Defined by the backend:
// framework/core/posix/path_name.cpp and framework/core/win32/path_name.cpp.
//
// On Linux a name is its bytes: "C.TXT" and "c.txt" are two files, and so
// are two spellings of one path ("/a/b" and "/a//b"): names compare byte for
// byte. On Windows names compare as the system resolves them: without regard
// to case ("C.TXT" and "c.txt", "Z:\tmp" and "z:\TMP"), with "/" and "\"
// alike, a relative name against its full path from the current folder, "."
// and ".." resolved, a short 8.3 name against the long one of a file that
// exists, and with or without the "\\?\" prefix.
#pragma once

#include <string_view>

// True when both names, as the system spells them (on Windows UTF-8), name
// the same file by the system's rules (above). Two empty names are the same;
// an empty name and another are not.
bool IsSamePathName(std::string_view first, std::string_view second);
