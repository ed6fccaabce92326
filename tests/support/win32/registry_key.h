// Whether a key of the current user's registry exists, read without the
// settings store: for the tests of what the store and kem.exe leave there.
#pragma once

#include <string>

#include "framework/core/win32/windows_api.h"

inline bool KeyExists(const std::wstring& key) {
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
    return false;
  RegCloseKey(hKey);
  return true;
}
