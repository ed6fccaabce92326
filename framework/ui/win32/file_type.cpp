// The desktop's registration of a document type on Windows: the key of its
// program identifier under the current user's classes,
// HKEY_CURRENT_USER\Software\Classes\<identifier>. Only that key goes, with
// what is below it; the machine's classes (HKEY_LOCAL_MACHINE, which
// HKEY_CLASSES_ROOT shows merged with the user's) are never touched.
#include <string>
#include <string_view>

#include "framework/core/win32/wide_text.h"
#include "framework/core/win32/windows_api.h"
#include "framework/ui/window_system.h"

#include <shlobj.h>

namespace {

// Whether the text is a program identifier, the only kind of name this
// removes: 1 to 39 letters, digits and dots, beginning with a letter. So an
// empty name never means the whole of the classes, and no name reaches
// another key ("..\\x", "*", ".txt").
bool IsProgramIdentifier(std::string_view name) {
  auto isLetter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
  if (name.empty() || name.size() > 39 || !isLetter(name.front()))
    return false;
  for (char ch : name)
    if (!isLetter(ch) && !(ch >= '0' && ch <= '9') && ch != '.')
      return false;
  return true;
}

}  // namespace

BOOL AfxUnregisterFileType(const CString& strFileTypeId) {
  if (!IsProgramIdentifier(strFileTypeId.View()))
    return TRUE;
  const std::wstring key = L"Software\\Classes\\" + WideFromUtf8(strFileTypeId.View());
  // The key, and everything below it.
  const LSTATUS nStatus = RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  if (nStatus == ERROR_FILE_NOT_FOUND)
    return TRUE;  // nothing was registered
  if (nStatus != ERROR_SUCCESS)
    return FALSE;
  // The desktop is told that the types it knows have changed, so that it
  // forgets this one at once.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return TRUE;
}
