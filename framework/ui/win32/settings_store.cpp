// CSettingsStore on Windows: the settings in the registry of the current
// user, under HKEY_CURRENT_USER\Software\<organization>\<application>, each
// section a key of its own below it. There is no settings file.
//
// Paths are REG_SZ values (UTF-16), converted from the UTF-8 the program
// keeps them in; numbers are REG_DWORD values. A value of another type reads
// as missing. Each value is read when it is asked for, as the registry holds
// it then. Reading a section makes its key, and the keys above it, when they
// are missing, so that every run that reads its settings leaves the
// application's key behind.
//
// The lock is a named mutex of the session, one per key: it keeps two runs
// that end at once from mixing their recent-file lists. An update writes
// this run's changes value by value under it (the values of other runs and
// programs stay) and then writes the keys to disk (RegFlushKey). A run that
// ended while it held the lock left every value whole (each is written on
// its own), so its lock is taken over.
#include "framework/ui/settings_store.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/core/win32/windows_api.h"

namespace {

// How the settings' place is named in messages and paths.
constexpr char kRootName[] = "HKEY_CURRENT_USER\\";

// UTF-16 for UTF-8 text; nothing when the bytes are no UTF-8 or hold a zero.
std::optional<std::wstring> Wide(std::string_view utf8) {
  if (utf8.find('\0') != std::string_view::npos)
    return std::nullopt;
  if (utf8.empty())
    return std::wstring();
  const int nBytes = static_cast<int>(utf8.size());
  const int nWide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), nBytes, nullptr, 0);
  if (nWide <= 0)
    return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(nWide), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), nBytes, wide.data(), nWide);
  return wide;
}

// UTF-8 for UTF-16 text; nothing when it is no UTF-16 (a lone surrogate).
std::optional<std::string> Utf8(std::wstring_view wide) {
  if (wide.empty())
    return std::string();
  const int nWide = static_cast<int>(wide.size());
  const int nBytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), nWide, nullptr, 0, nullptr, nullptr);
  if (nBytes <= 0)
    return std::nullopt;
  std::string utf8(static_cast<std::size_t>(nBytes), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), nWide, utf8.data(), nBytes, nullptr, nullptr);
  return utf8;
}

// An open registry key, closed with the object.
class CRegKey {
public:
  CRegKey() = default;
  ~CRegKey() {
    if (m_hKey)
      RegCloseKey(m_hKey);
  }
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;

  // Opens the key below HKEY_CURRENT_USER, making it (and those above it)
  // when bCreate; the system's error code.
  LSTATUS Open(const std::wstring& path, REGSAM access, bool bCreate) {
    return bCreate ? RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                     nullptr, &m_hKey, nullptr)
                   : RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access, &m_hKey);
  }
  HKEY Get() const { return m_hKey; }

private:
  HKEY m_hKey = nullptr;  // the key; nullptr while none is open
};

// One value as the registry holds it.
struct CRegValue {
  DWORD dwType = REG_NONE;       // REG_SZ, REG_DWORD, ...
  std::vector<BYTE> bytes;       // its data
};

// How reading a value ended.
enum class Read {
  Value,    // rValue holds it
  Missing,  // no such value (or key)
  Failed,   // the key or value cannot be read
};

Read ReadValue(HKEY hKey, const std::wstring& name, std::size_t nMaxBytes, CRegValue& rValue) {
  for (;;) {
    DWORD dwSize = 0;
    LSTATUS nStatus = RegQueryValueExW(hKey, name.c_str(), nullptr, &rValue.dwType, nullptr, &dwSize);
    if (nStatus == ERROR_FILE_NOT_FOUND)
      return Read::Missing;
    if (nStatus != ERROR_SUCCESS || dwSize > nMaxBytes)
      return Read::Failed;
    rValue.bytes.resize(dwSize);
    nStatus = RegQueryValueExW(hKey, name.c_str(), nullptr, &rValue.dwType, rValue.bytes.data(), &dwSize);
    if (nStatus == ERROR_MORE_DATA)
      continue;  // another run made it longer meanwhile
    if (nStatus == ERROR_FILE_NOT_FOUND)
      return Read::Missing;
    if (nStatus != ERROR_SUCCESS)
      return Read::Failed;
    rValue.bytes.resize(dwSize);
    return Read::Value;
  }
}

// The text of a REG_SZ value: up to its first zero (the terminating one,
// which a value written by another program may lack).
std::wstring TextOf(const CRegValue& value) {
  std::wstring text(value.bytes.size() / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), value.bytes.data(), text.size() * sizeof(wchar_t));
  return text.substr(0, text.find(L'\0'));
}

// The key of the settings below HKEY_CURRENT_USER, from the place's name.
std::wstring SubkeyOf(const std::string& place) {
  return Wide(std::string_view(place).substr(sizeof kRootName - 1)).value_or(std::wstring());
}

// Reads the entry of the section as the registry holds it now. Reading
// makes the section's key when it is missing (where it cannot, a missing key
// reads as no value).
Read ReadEntry(const std::string& place, const std::string& strSection, const std::string& strEntry,
               std::size_t nMaxBytes, CRegValue& rValue) {
  std::optional<std::wstring> section = Wide(strSection);
  std::optional<std::wstring> entry = Wide(strEntry);
  if (!section || !entry)
    return Read::Missing;
  const std::wstring path = SubkeyOf(place) + L"\\" + *section;
  CRegKey key;
  LSTATUS nStatus = key.Open(path, KEY_QUERY_VALUE, true);
  if (nStatus != ERROR_SUCCESS)
    nStatus = key.Open(path, KEY_QUERY_VALUE, false);
  if (nStatus == ERROR_FILE_NOT_FOUND)
    return Read::Missing;
  if (nStatus != ERROR_SUCCESS)
    return Read::Failed;
  return ReadValue(key.Get(), *entry, nMaxBytes, rValue);
}

// The name of the named mutex of the settings at that place: the key's path,
// with "/" for a backslash, which a mutex's name may not hold after its
// namespace.
std::string LockName(const std::string& place) {
  std::string name = place;
  std::replace(name.begin(), name.end(), '\\', '/');
  return "Local\\" + name;
}

}  // namespace

// The lock while it is held; nothing is kept of the values, which are read
// when asked for.
struct CSettingsStore::CNative {
  HANDLE m_hMutex = nullptr;  // the mutex while this run asks for it or holds it; nullptr otherwise
  bool m_bHeld = false;       // this run holds it
};

void CSettingsStore::CNativeDeleter::operator()(CNative* pNative) const noexcept { delete pNative; }

std::string CSettingsStore::FilePathFor(const char* pszOrganization, const char* pszApplication) {
  // Names that are no UTF-8 have no key.
  if (!Wide(pszOrganization) || !Wide(pszApplication) || !*pszApplication)
    return {};
  return std::string(kRootName) + "Software\\" + pszOrganization + "\\" + pszApplication;
}

CSettingsStore::CSettingsStore(const char* pszOrganization, const char* pszApplication)
    : m_strFilePath(FilePathFor(pszOrganization, pszApplication)), m_pNative(new CNative) {}

bool CSettingsStore::CreatePlace() {
  CRegKey key;
  return key.Open(SubkeyOf(m_strFilePath), KEY_QUERY_VALUE, true) == ERROR_SUCCESS;
}

bool CSettingsStore::ReadStored() { return true; }

void CSettingsStore::ForgetStored() {}

std::optional<std::string> CSettingsStore::StoredValue(const std::string& strSection, const std::string& strEntry,
                                                       bool bNumber, bool* pbFailed) {
  CRegValue value;
  const Read eRead = ReadEntry(m_strFilePath, strSection, strEntry, kMaxBytes, value);
  *pbFailed = eRead == Read::Failed;
  if (eRead != Read::Value)
    return std::nullopt;
  if (bNumber) {
    DWORD dwValue = 0;
    if (value.dwType != REG_DWORD || value.bytes.size() != sizeof dwValue)
      return std::nullopt;
    std::memcpy(&dwValue, value.bytes.data(), sizeof dwValue);
    return std::to_string(static_cast<int>(dwValue));
  }
  // A path that is no UTF-16 (a lone surrogate) has no UTF-8 form: it reads as none.
  return value.dwType == REG_SZ ? Utf8(TextOf(value)) : std::nullopt;
}

bool CSettingsStore::TryLock(Problem* pProblem) {
  CNative& n = *m_pNative;
  if (!n.m_hMutex) {
    if (std::optional<std::wstring> name = Wide(LockName(m_strFilePath)))
      n.m_hMutex = CreateMutexW(nullptr, 0, name->c_str());
    if (!n.m_hMutex) {
      *pProblem = Problem::Locked;  // something else of that name keeps it from this run
      return true;
    }
  }
  const DWORD dwWait = WaitForSingleObject(n.m_hMutex, 0);
  if (dwWait == WAIT_TIMEOUT)
    return false;  // held by another run
  n.m_bHeld = dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED;
  *pProblem = n.m_bHeld ? Problem::None : Problem::Locked;
  return true;
}

void CSettingsStore::ReleaseLock() noexcept {
  CNative& n = *m_pNative;
  if (n.m_bHeld)
    ReleaseMutex(n.m_hMutex);
  if (n.m_hMutex)
    CloseHandle(n.m_hMutex);
  n.m_hMutex = nullptr;
  n.m_bHeld = false;
}

bool CSettingsStore::HoldsChanges() {
  for (const CChange& change : m_changes) {
    CRegValue value;
    const Read eRead = ReadEntry(m_strFilePath, change.strSection, change.strEntry, kMaxBytes, value);
    if (!change.value) {
      if (eRead != Read::Missing)
        return false;
      continue;
    }
    if (eRead != Read::Value)
      return false;
    if (change.bNumber) {
      const DWORD dwValue = static_cast<DWORD>(NumberIn(*change.value).value_or(0));
      if (value.dwType != REG_DWORD || value.bytes.size() != sizeof dwValue ||
          std::memcmp(value.bytes.data(), &dwValue, sizeof dwValue) != 0)
        return false;
    } else if (value.dwType != REG_SZ || Wide(*change.value) != TextOf(value)) {
      return false;
    }
  }
  return true;
}

CSettingsStore::Problem CSettingsStore::WriteChanges() {
  if (m_changes.empty())
    return Problem::None;
  for (const CChange& change : m_changes) {
    std::optional<std::wstring> section = Wide(change.strSection);
    std::optional<std::wstring> entry = Wide(change.strEntry);
    CRegKey key;
    if (!section || !entry || key.Open(SubkeyOf(m_strFilePath) + L"\\" + *section, KEY_SET_VALUE, true) != ERROR_SUCCESS)
      return Problem::NotWritten;  // the changes stay, for a later update
    LSTATUS nStatus = ERROR_SUCCESS;
    if (!change.value) {
      nStatus = RegDeleteValueW(key.Get(), entry->c_str());
      nStatus = nStatus == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : nStatus;
    } else if (change.bNumber) {
      const DWORD dwValue = static_cast<DWORD>(NumberIn(*change.value).value_or(0));
      nStatus = RegSetValueExW(key.Get(), entry->c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                               sizeof dwValue);
    } else if (std::optional<std::wstring> text = Wide(*change.value)) {
      nStatus = RegSetValueExW(key.Get(), entry->c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                               static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t)));
    } else {
      nStatus = ERROR_INVALID_DATA;  // no UTF-8: no text of the registry's
    }
    if (nStatus != ERROR_SUCCESS)
      return Problem::NotWritten;
  }
  // On disk before the run ends, as a settings file would be.
  CRegKey key;
  if (key.Open(SubkeyOf(m_strFilePath), KEY_QUERY_VALUE, false) != ERROR_SUCCESS || RegFlushKey(key.Get()) != ERROR_SUCCESS)
    return Problem::FolderNotFlushed;
  return Problem::None;
}

bool CSettingsStore::HasStored() {
  CRegKey key;
  return key.Open(SubkeyOf(m_strFilePath), KEY_QUERY_VALUE, false) != ERROR_FILE_NOT_FOUND;
}

bool CSettingsStore::RemoveStored() {
  const LSTATUS nStatus = RegDeleteTreeW(HKEY_CURRENT_USER, SubkeyOf(m_strFilePath).c_str());
  return nStatus == ERROR_SUCCESS || nStatus == ERROR_FILE_NOT_FOUND;
}

void CSettingsStore::RemoveEmptyOrganization() {
  // The organization's key is shared with the organization's other
  // programs: it goes only when nothing else is left in it.
  const std::wstring subkey = SubkeyOf(m_strFilePath);
  const std::wstring organization = subkey.substr(0, subkey.rfind(L'\\'));
  CRegKey parent;
  DWORD nSubkeys = 0, nValues = 0;
  if (parent.Open(organization, KEY_QUERY_VALUE, false) == ERROR_SUCCESS &&
      RegQueryInfoKeyW(parent.Get(), nullptr, nullptr, nullptr, &nSubkeys, nullptr, nullptr, &nValues, nullptr, nullptr,
                       nullptr, nullptr) == ERROR_SUCCESS &&
      nSubkeys == 0 && nValues == 0)
    RegDeleteKeyW(HKEY_CURRENT_USER, organization.c_str());
  RegFlushKey(HKEY_CURRENT_USER);
}

std::string CSettingsStore::LockPath() const { return m_strFilePath; }
