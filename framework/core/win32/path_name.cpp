// Names of files on Windows, compared as the system resolves them: each is
// made its full path (GetFullPathNameW: the current folder before a relative
// name, "/" as "\", "." and ".." resolved, the dots and spaces at the end of
// a name dropped, as the system drops them), its long form where the file
// exists (GetLongPathNameW), and the two are compared without regard to case
// (CompareStringOrdinal, the file system's own comparison of names).
#include "framework/core/path_name.h"

#include <string>

#include "framework/core/win32/wide_text.h"
#include "framework/core/win32/windows_api.h"

namespace {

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

// The name as the system resolves it, for the comparison.
std::wstring Resolved(std::string_view spelling) {
  std::wstring name = WideFromUtf8(spelling);
  // The prefix only asks the system to take the rest as it is: "\\?\C:\a"
  // is "C:\a", "\\?\UNC\server\share" is "\\server\share".
  if (name.starts_with(L"\\\\?\\UNC\\"))
    name = L"\\\\" + name.substr(8);
  else if (name.starts_with(L"\\\\?\\"))
    name = name.substr(4);
  name = Filled(name, [](const wchar_t* pszName, wchar_t* pBuffer, DWORD nSize) {
    return GetFullPathNameW(pszName, nSize, pBuffer, nullptr);
  });
  return Filled(name, [](const wchar_t* pszName, wchar_t* pBuffer, DWORD nSize) {
    return GetLongPathNameW(pszName, pBuffer, nSize);
  });
}

}  // namespace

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
