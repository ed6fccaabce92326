// CSettingsStore on Windows: the settings in the registry of the current
// user, under HKEY_CURRENT_USER\Software\<organization>\<application>, each
// section a key of its own below it. There is no settings file.
//
// Paths are REG_SZ values (UTF-16), converted from the UTF-8 the program
// keeps them in; numbers are REG_DWORD values. A value of another type reads
// as missing. Reading a section makes its key, and the keys above it, when
// they are missing, so that every run that reads its settings leaves the
// application's key behind.
//
// As on Linux, changes are kept until Update, which makes them on the values
// as they are then, under a lock that other runs take as well (a named mutex
// of the session, waited for about a second at most), and writes the keys to
// disk (RegFlushKey). The lock keeps two runs that end at once from mixing
// their recent-file lists; without it nothing is written.
#include "framework/ui/settings_store.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/core/win32/windows_api.h"

namespace {

// How the settings' place is named in messages and paths.
constexpr char kRootName[] = "HKEY_CURRENT_USER\\";

// How long an update waits for another run to let go of the lock.
constexpr DWORD kLockWaitMilliseconds = 1000;

// A settings value is a path or a number; anything far larger is not one of
// ours, and reading it whole would only cost time and memory.
constexpr DWORD kMaxValueBytes = 1 << 20;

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

Read ReadValue(HKEY hKey, const std::wstring& name, CRegValue& rValue) {
  for (;;) {
    DWORD dwSize = 0;
    LSTATUS nStatus = RegQueryValueExW(hKey, name.c_str(), nullptr, &rValue.dwType, nullptr, &dwSize);
    if (nStatus == ERROR_FILE_NOT_FOUND)
      return Read::Missing;
    if (nStatus != ERROR_SUCCESS || dwSize > kMaxValueBytes)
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

// The decimal text a number is kept as until it is written.
std::optional<int> ParseNumber(const std::string& text) {
  if (text.empty())
    return std::nullopt;
  const char* pBegin = text.data() + (text.front() == '+' ? 1 : 0);
  const char* pEnd = text.data() + text.size();
  int nValue = 0;
  auto [ptr, ec] = std::from_chars(pBegin, pEnd, nValue);
  return ec == std::errc() && ptr == pEnd ? std::optional<int>(nValue) : std::nullopt;
}

// The key of the settings below HKEY_CURRENT_USER, from the place's name.
std::wstring SubkeyOf(const std::string& place) {
  return Wide(std::string_view(place).substr(sizeof kRootName - 1)).value_or(std::wstring());
}

// The named mutex that writers of the settings take: one per key, for the
// runs of the session.
class CSettingsLock {
public:
  explicit CSettingsLock(const std::string& name) {
    if (std::optional<std::wstring> wide = Wide(name))
      m_hMutex = CreateMutexW(nullptr, 0, wide->c_str());
  }
  ~CSettingsLock() {
    if (m_bHeld)
      ReleaseMutex(m_hMutex);
    if (m_hMutex)
      CloseHandle(m_hMutex);
  }
  CSettingsLock(const CSettingsLock&) = delete;
  CSettingsLock& operator=(const CSettingsLock&) = delete;

  // Takes the lock, waiting about a second at most. A run that ended while
  // it held the lock left every value whole (each is written on its own),
  // so its lock is taken over.
  CSettingsStore::Problem Acquire() {
    if (!m_hMutex)
      return CSettingsStore::Problem::Locked;  // something else of that name keeps it from this run
    DWORD dwWait = WaitForSingleObject(m_hMutex, kLockWaitMilliseconds);
    m_bHeld = dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED;
    return m_bHeld ? CSettingsStore::Problem::None : CSettingsStore::Problem::Locked;
  }

private:
  HANDLE m_hMutex = nullptr;  // the mutex; nullptr when it could not be had
  bool m_bHeld = false;       // this run holds it
};

// The pending change of this entry that counts (the latest); nullptr when
// there is none.
template <class Change>
const Change* LatestChange(const std::vector<Change>& changes, const char* pszSection, const char* pszEntry) {
  for (auto it = changes.rbegin(); it != changes.rend(); ++it)
    if (it->strSection == pszSection && it->strEntry == pszEntry)
      return &*it;
  return nullptr;
}

// Reads the entry of the section as the registry holds it now. Reading
// makes the section's key when it is missing (where it cannot, a missing key
// reads as no value).
Read ReadEntry(const std::string& place, const char* pszSection, const char* pszEntry, CRegValue& rValue) {
  std::optional<std::wstring> section = Wide(pszSection);
  std::optional<std::wstring> entry = Wide(pszEntry);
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
  return ReadValue(key.Get(), *entry, rValue);
}

// Makes one change on the registry; false when it could not.
template <class Change>
bool WriteChange(const std::string& place, const Change& change) {
  std::optional<std::wstring> section = Wide(change.strSection);
  std::optional<std::wstring> entry = Wide(change.strEntry);
  if (!section || !entry)
    return false;
  CRegKey key;
  if (key.Open(SubkeyOf(place) + L"\\" + *section, KEY_SET_VALUE, true) != ERROR_SUCCESS)
    return false;
  if (!change.value) {
    LSTATUS nStatus = RegDeleteValueW(key.Get(), entry->c_str());
    return nStatus == ERROR_SUCCESS || nStatus == ERROR_FILE_NOT_FOUND;
  }
  if (change.bNumber) {
    std::optional<int> number = ParseNumber(*change.value);
    DWORD dwValue = static_cast<DWORD>(number.value_or(0));
    return number && RegSetValueExW(key.Get(), entry->c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                                    sizeof dwValue) == ERROR_SUCCESS;
  }
  std::optional<std::wstring> text = Wide(*change.value);
  return text && RegSetValueExW(key.Get(), entry->c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                                static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// True when the registry holds the change already: making it would change nothing.
template <class Change>
bool HoldsChange(const std::string& place, const Change& change) {
  CRegValue value;
  Read eRead = ReadEntry(place, change.strSection.c_str(), change.strEntry.c_str(), value);
  if (!change.value)
    return eRead == Read::Missing;
  if (eRead != Read::Value)
    return false;
  if (change.bNumber) {
    std::optional<int> number = ParseNumber(*change.value);
    DWORD dwValue = static_cast<DWORD>(number.value_or(0));
    return number && value.dwType == REG_DWORD && value.bytes.size() == sizeof dwValue &&
           std::memcmp(value.bytes.data(), &dwValue, sizeof dwValue) == 0;
  }
  return value.dwType == REG_SZ && Wide(*change.value) == TextOf(value);
}

}  // namespace

struct CSettingsStore::CNative {
  // One change made by this run, made again on the registry as it is at writing time.
  struct PendingChange {
    std::string strSection;            // the section
    std::string strEntry;              // the entry
    std::optional<std::string> value;  // the entry's new value (UTF-8); none: the entry is deleted
    bool bNumber = false;              // the value is a number (WriteInt), kept as REG_DWORD
  };

  // Keeps the change for the next write.
  void Apply(PendingChange change) { changes.push_back(std::move(change)); }
  // The name of the named mutex of the settings at that place: the key's
  // path, with "/" for a backslash, which a mutex's name may not hold after
  // its namespace.
  static std::string LockPath(const std::string& place) {
    std::string name = place;
    std::replace(name.begin(), name.end(), '\\', '/');
    return "Local\\" + name;
  }

  std::vector<PendingChange> changes;  // this run's changes not yet written, in order
  bool bReadFailed = false;            // reading a value failed
};

std::string CSettingsStore::FilePathFor(const char* pszOrganization, const char* pszApplication) {
  // Names that are no UTF-8 have no key.
  if (!Wide(pszOrganization) || !Wide(pszApplication) || !*pszApplication)
    return {};
  return std::string(kRootName) + "Software\\" + pszOrganization + "\\" + pszApplication;
}

CSettingsStore::CSettingsStore(const char* pszOrganization, const char* pszApplication)
    : m_strFilePath(FilePathFor(pszOrganization, pszApplication)), m_pNative(std::make_unique<CNative>()) {}

CSettingsStore::~CSettingsStore() = default;

bool CSettingsStore::Create() {
  CRegKey key;
  if (!m_strFilePath.empty() && key.Open(SubkeyOf(m_strFilePath), KEY_QUERY_VALUE, true) == ERROR_SUCCESS)
    return true;
  m_eProblem = m_strFilePath.empty() ? Problem::NoHome : Problem::NotWritten;
  return false;
}

CString CSettingsStore::GetPath(const char* pszSection, const char* pszEntry) {
  if (const CNative::PendingChange* pChange = LatestChange(m_pNative->changes, pszSection, pszEntry))
    return pChange->value ? CString(*pChange->value) : CString();
  CRegValue value;
  Read eRead = ReadEntry(m_strFilePath, pszSection, pszEntry, value);
  if (eRead == Read::Failed) {
    m_pNative->bReadFailed = true;
    m_eProblem = Problem::NotRead;
  }
  if (eRead != Read::Value || value.dwType != REG_SZ)
    return CString();
  // A path that is no UTF-16 (a lone surrogate) has no UTF-8 form: it reads as none.
  std::optional<std::string> path = Utf8(TextOf(value));
  return path ? CString(*path) : CString();
}

int CSettingsStore::GetInt(const char* pszSection, const char* pszEntry, int nDefault) {
  if (const CNative::PendingChange* pChange = LatestChange(m_pNative->changes, pszSection, pszEntry))
    return pChange->value ? ParseNumber(*pChange->value).value_or(nDefault) : nDefault;
  CRegValue value;
  Read eRead = ReadEntry(m_strFilePath, pszSection, pszEntry, value);
  if (eRead == Read::Failed) {
    m_pNative->bReadFailed = true;
    m_eProblem = Problem::NotRead;
  }
  if (eRead != Read::Value || value.dwType != REG_DWORD || value.bytes.size() != sizeof(DWORD))
    return nDefault;
  DWORD dwValue = 0;
  std::memcpy(&dwValue, value.bytes.data(), sizeof dwValue);
  return static_cast<int>(dwValue);
}

void CSettingsStore::WritePath(const char* pszSection, const char* pszEntry, const CString& strPath) {
  m_pNative->Apply({pszSection, pszEntry, std::string(strPath.View())});
}

void CSettingsStore::WriteInt(const char* pszSection, const char* pszEntry, int nValue) {
  m_pNative->Apply({pszSection, pszEntry, std::to_string(nValue), true});
}

void CSettingsStore::DeleteEntry(const char* pszSection, const char* pszEntry) { m_pNative->Apply({pszSection, pszEntry, std::nullopt}); }

bool CSettingsStore::Update(const std::function<void(CSettingsStore&)>& fnChange) {
  m_eProblem = Problem::None;
  if (m_strFilePath.empty()) {
    m_eProblem = Problem::NoHome;
    return false;
  }
  CSettingsLock lock(CNative::LockPath(m_strFilePath));
  const Problem eLock = lock.Acquire();
  // Read and changed as the registry holds the settings now: what other runs
  // wrote meanwhile stays, this run's changes go on top.
  if (fnChange)
    fnChange(*this);
  // Without the lock nothing is written; that matters only when something would change.
  if (eLock != Problem::None) {
    for (const CNative::PendingChange& change : m_pNative->changes) {
      if (!HoldsChange(m_strFilePath, change)) {
        m_eProblem = eLock;
        return false;
      }
    }
    m_pNative->changes.clear();
    return true;
  }
  if (m_pNative->changes.empty())
    return true;
  for (const CNative::PendingChange& change : m_pNative->changes) {
    if (!WriteChange(m_strFilePath, change)) {
      m_eProblem = Problem::NotWritten;  // the changes stay, for a later update
      return false;
    }
  }
  m_pNative->changes.clear();
  // On disk before the run ends, as a settings file would be.
  CRegKey key;
  if (key.Open(SubkeyOf(m_strFilePath), KEY_QUERY_VALUE, false) != ERROR_SUCCESS || RegFlushKey(key.Get()) != ERROR_SUCCESS)
    m_eProblem = Problem::FolderNotFlushed;
  return true;
}

bool CSettingsStore::DeleteAll() {
  m_pNative->changes.clear();
  if (m_strFilePath.empty())
    return true;
  // Only under the lock: a run that writes the settings meanwhile would bring
  // them back half way.
  CSettingsLock lock(CNative::LockPath(m_strFilePath));
  if (Problem eLock = lock.Acquire(); eLock != Problem::None) {
    m_eProblem = eLock;
    return false;
  }
  const std::wstring subkey = SubkeyOf(m_strFilePath);
  LSTATUS nStatus = RegDeleteTreeW(HKEY_CURRENT_USER, subkey.c_str());
  if (nStatus != ERROR_SUCCESS && nStatus != ERROR_FILE_NOT_FOUND) {
    m_eProblem = Problem::NotWritten;
    return false;
  }
  // The organization's key goes with it when nothing else is left in it: it
  // is shared with the organization's other programs.
  const std::wstring organization = subkey.substr(0, subkey.rfind(L'\\'));
  CRegKey parent;
  DWORD nSubkeys = 0, nValues = 0;
  if (parent.Open(organization, KEY_QUERY_VALUE, false) == ERROR_SUCCESS &&
      RegQueryInfoKeyW(parent.Get(), nullptr, nullptr, nullptr, &nSubkeys, nullptr, nullptr, &nValues, nullptr, nullptr,
                       nullptr, nullptr) == ERROR_SUCCESS &&
      nSubkeys == 0 && nValues == 0)
    RegDeleteKeyW(HKEY_CURRENT_USER, organization.c_str());
  RegFlushKey(HKEY_CURRENT_USER);
  CRegKey gone;
  return gone.Open(subkey, KEY_QUERY_VALUE, false) == ERROR_FILE_NOT_FOUND;
}

std::string CSettingsStore::GetProblemPath() const { return m_strFilePath; }

bool CSettingsStore::ReadFailed() { return m_pNative->bReadFailed; }
