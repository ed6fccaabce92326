// Names of files: the full path that every message shows, and whether two
// names are one file's. Defined by the backend, with the system's own means:
// framework/core/posix/path_name.cpp and framework/core/win32/path_name.cpp.
//
// The full path of a name is one rule on every system: a name that is not
// absolute is taken from the current folder; "." parts go and each ".."
// takes away the part before it, by the text alone (no link is followed: a
// person reads the path that was given, not where links lead); repeated
// separators count as one; and the path ends without a separator unless it
// is a root ("/", "C:\"). On Windows "/" is a separator as "\" is and the
// path is written with "\", the dots and spaces at the end of a name go (the
// system drops them too), and the "\\?\" of the long form is not shown.
//
// Two names are one file's by the rules of the system the program runs on.
// On Linux a name is its bytes: "C.TXT" and "c.txt" are two files, and so
// are two spellings of one path ("/a/b" and "/a//b"): names compare byte for
// byte. On Windows names compare as the system resolves them: without regard
// to case ("C.TXT" and "c.txt", "Z:\tmp" and "z:\TMP"), with "/" and "\"
// alike, a relative name against its full path from the current folder, "."
// and ".." resolved, a short 8.3 name against the long one of a file that
// exists, and with or without the "\\?\" prefix.
#pragma once

#include <string_view>

#include "framework/core/cstring.h"

// The full path of the name by the rule above, both as the system spells
// names (on Windows UTF-8); the name as it is when the system cannot make a
// full path of it (no current folder: one that was removed, say).
CString AfxFullPath(const CString& strPath);

// True when both names, as the system spells them (on Windows UTF-8), name
// the same file by the system's rules (above). Two empty names are the same;
// an empty name and another are not.
bool IsSamePathName(std::string_view first, std::string_view second);
