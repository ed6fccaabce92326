// The system's error numbers on Windows: the codes GetLastError gives, their
// causes, and the system's words for them (FormatMessageW, in the language
// of the user's Windows).
#include <string>

#include "framework/core/exceptions.h"
#include "framework/core/text_codec.h"
#include "framework/core/win32/wide_text.h"
#include "framework/core/win32/windows_api.h"

namespace {

// The quota of the disk used up; not every edition of the API's headers names it.
constexpr DWORD kDiskQuotaExceeded = 1295;

}  // namespace

CFileException::Cause CFileException::CauseFromOsError(int nOsError) {
  switch (static_cast<DWORD>(nOsError)) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return fileNotFound;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD: return accessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return sharingViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE: return diskFull;
    case ERROR_CRC:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE: return hardIO;
    default: return genericException;
  }
}

CString SystemErrorText(int nOsError) {
  wchar_t* pText = nullptr;
  const DWORD nLength =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(nOsError), 0, reinterpret_cast<wchar_t*>(&pText), 0, nullptr);
  std::wstring text = nLength > 0 && pText ? std::wstring(pText, nLength) : std::wstring();
  if (pText)
    LocalFree(pText);
  // The system ends its texts with a line end, which a one-line message
  // does not want.
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  if (text.empty())
    return CString(("error " + std::to_string(static_cast<DWORD>(nOsError))).c_str());
  return TextFromSystem(Utf8FromWide(text));
}

