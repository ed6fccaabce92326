// Full paths on Windows as the Windows API takes them and as a person reads
// them. Private to the Win32 backends; defined in win32/path_name.cpp.
#pragma once

#include <string>

// The full path of the name as the system makes it (GetFullPathNameW: the
// current folder before a relative name, "/" as "\", "." and ".." resolved,
// the dots and spaces at the end of a name dropped); empty for an empty
// name, and the name as it is when the system cannot make one.
std::wstring SystemFullPath(const std::wstring& name);
// The full path as the system takes it at any length: with "\\?\" (for a
// share "\\?\UNC\") when it is too long for the plain form.
std::wstring SystemPath(const std::wstring& fullPath);
// The path as a person reads it: without the "\\?\" of the long form.
std::wstring PersonPath(const std::wstring& path);
