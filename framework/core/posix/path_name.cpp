// Names of files on POSIX: bytes. The full path is worked out by the text
// (the standard library's lexical rules on the current folder that getcwd
// gives); names compare as they are.
#include "framework/core/path_name.h"

#include <filesystem>
#include <system_error>

CString AfxFullPath(const CString& strPath) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(std::string(strPath.View()), ec);
  if (ec)
    return strPath;
  path = path.lexically_normal();
  // "/a/b/." normalizes to "/a/b/": the folder is meant, without the
  // separator; the root keeps its own.
  if (!path.has_filename() && path.has_relative_path())
    path = path.parent_path();
  return CString(path.native());
}

bool IsSamePathName(std::string_view first, std::string_view second) { return first == second; }
