// Names of files on Windows. The full path is the system's own
// (GetFullPathNameW: the current folder before a relative name, "/" as "\",
// "." and ".." resolved, the dots and spaces at the end of a name dropped, as
// the system drops them), shown without the long form's prefix. Two names
// are compared as the system resolves them: each is made its full path, its
// long form where the file exists (GetLongPathNameW), and the two are
// compared without regard to case (CompareStringOrdinal, the file system's
// own comparison of names).
#include "framework/core/path_name.h"

#include <string>

#include "framework/core/win32/system_path.h"
#include "framework/core/win32/wide_text.h"
#include "framework/core/win32/windows_api.h"

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";

// The result of one of the system's functions that fill a buffer and tell
// the length they need when it is too short; the name as it came in when
// the function fails.
template <class Fill>
std::wstring Filled(const std::wstring& name, Fill fill) {
  std::wstring out(name.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD nLength = fill(name.c_str(), out.data(), static_cast<DWORD>(out.size()));
    if (nLength == 0)
      return name;
    if (nLength < out.size()) {
      out.resize(nLength);
      return out;
    }
    out.resize(nLength);  // too short: nLength counts the terminating zero as well
  }
}

// The name as the system resolves it, for the comparison. The prefix only
// asks the system to take the rest as it is: "\\?\C:\a" is "C:\a",
// "\\?\UNC\server\share" is "\\server\share".
std::wstring Resolved(std::string_view spelling) {
  return Filled(SystemFullPath(PersonPath(WideFromUtf8(spelling))),
                [](const wchar_t* pszName, wchar_t* pBuffer, DWORD nSize) {
                  return GetLongPathNameW(pszName, pBuffer, nSize);
                });
}

}  // namespace

std::wstring SystemFullPath(const std::wstring& name) {
  if (name.empty())
    return name;
  return Filled(name, [](const wchar_t* pszName, wchar_t* pBuffer, DWORD nSize) {
    return GetFullPathNameW(pszName, nSize, pBuffer, nullptr);
  });
}

std::wstring SystemPath(const std::wstring& fullPath) {
  if (fullPath.size() < MAX_PATH - 12 || fullPath.starts_with(kLongPrefix))
    return fullPath;
  if (fullPath.starts_with(L"\\\\"))
    return std::wstring(kLongUncPrefix) + fullPath.substr(2);
  return std::wstring(kLongPrefix) + fullPath;
}

std::wstring PersonPath(const std::wstring& path) {
  if (path.starts_with(kLongUncPrefix))
    return L"\\\\" + path.substr(kLongUncPrefix.size());
  if (path.starts_with(kLongPrefix))
    return path.substr(kLongPrefix.size());
  return path;
}

CString AfxFullPath(const CString& strPath) {
  std::wstring path = PersonPath(SystemFullPath(WideFromUtf8(strPath.View())));
  // "C:\a\b\" names the folder "C:\a\b"; a drive's root "C:\" keeps its own.
  if (path.size() > 3 && path.back() == L'\\' && path[path.size() - 2] != L':')
    path.pop_back();
  return CString(Utf8FromWide(path));
}

bool IsSamePathName(std::string_view first, std::string_view second) {
  if (first.empty() || second.empty())
    return first.empty() && second.empty();
  if (first == second)
    return true;
  const std::wstring a = Resolved(first), b = Resolved(second);
  constexpr BOOL bIgnoreCase = 1;
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                              bIgnoreCase) == CSTR_EQUAL;
}
