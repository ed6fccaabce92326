// CSettingsStore: the protocol every backend shares (settings_store.h).
#include "framework/ui/settings_store.h"

#include <charconv>
#include <chrono>
#include <string_view>
#include <utility>

#include "framework/core/bounded_wait.h"

namespace {

// How long a write waits for another run to let go of the lock.
constexpr auto kLockWait = std::chrono::seconds(1);

}  // namespace

std::optional<int> CSettingsStore::NumberIn(std::string_view text) {
  if (text.empty())
    return std::nullopt;
  const char* pBegin = text.data() + (text.front() == '+' ? 1 : 0);
  const char* pEnd = text.data() + text.size();
  int nValue = 0;
  auto [ptr, ec] = std::from_chars(pBegin, pEnd, nValue);
  return ec == std::errc() && ptr == pEnd ? std::optional<int>(nValue) : std::nullopt;
}

CSettingsStore::~CSettingsStore() { ReleaseLock(); }

bool CSettingsStore::Create() {
  if (m_strFilePath.empty()) {
    m_eProblem = Problem::NoHome;
    return false;
  }
  if (CreatePlace())
    return true;
  m_eProblem = Problem::NotWritten;
  return false;
}

void CSettingsStore::Load() {
  if (m_bLoaded)
    return;
  m_bLoaded = true;
  if (m_strFilePath.empty()) {
    m_eProblem = Problem::NoHome;
    return;
  }
  if (!ReadStored()) {
    m_bReadFailed = true;
    m_eProblem = Problem::NotRead;
  }
}

void CSettingsStore::Change(CChange change) {
  Load();
  m_changes.push_back(std::move(change));
}

const CSettingsStore::CChange* CSettingsStore::LatestChange(const char* pszSection, const char* pszEntry) const {
  for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it)
    if (it->strSection == pszSection && it->strEntry == pszEntry)
      return &*it;
  return nullptr;
}

std::optional<std::string> CSettingsStore::Stored(const char* pszSection, const char* pszEntry, bool bNumber) {
  Load();
  if (m_strFilePath.empty())
    return std::nullopt;
  bool bFailed = false;
  std::optional<std::string> value = StoredValue(pszSection, pszEntry, bNumber, &bFailed);
  if (bFailed) {
    m_bReadFailed = true;
    m_eProblem = Problem::NotRead;
  }
  return value;
}

CString CSettingsStore::GetPath(const char* pszSection, const char* pszEntry) {
  const CChange* pChange = LatestChange(pszSection, pszEntry);
  std::optional<std::string> value = pChange ? pChange->value : Stored(pszSection, pszEntry, false);
  return value ? CString(*value) : CString();
}

int CSettingsStore::GetInt(const char* pszSection, const char* pszEntry, int nDefault) {
  const CChange* pChange = LatestChange(pszSection, pszEntry);
  std::optional<std::string> value = pChange ? pChange->value : Stored(pszSection, pszEntry, true);
  return value ? NumberIn(*value).value_or(nDefault) : nDefault;
}

void CSettingsStore::WritePath(const char* pszSection, const char* pszEntry, const CString& strPath) {
  Change({pszSection, pszEntry, std::string(strPath.View()), false});
}

void CSettingsStore::WriteInt(const char* pszSection, const char* pszEntry, int nValue) {
  Change({pszSection, pszEntry, std::to_string(nValue), true});
}

void CSettingsStore::DeleteEntry(const char* pszSection, const char* pszEntry) {
  Change({pszSection, pszEntry, std::nullopt, false});
}

CSettingsStore::Problem CSettingsStore::TakeLock() {
  Problem eProblem = Problem::Locked;
  if (!RetryWithin(kLockWait, [&] { return TryLock(&eProblem); }))
    return Problem::Locked;  // another run kept it all the while
  return eProblem;
}

bool CSettingsStore::Update(const std::function<void(CSettingsStore&)>& fnChange) {
  Load();
  m_eProblem = Problem::None;
  if (m_strFilePath.empty()) {
    m_eProblem = Problem::NoHome;
    return false;
  }
  struct CHolding {
    CSettingsStore& store;
    ~CHolding() { store.ReleaseLock(); }
  } holding{*this};
  const Problem eLock = TakeLock();
  // Read again (the settings are only ever replaced whole, or value by
  // value, so this needs no lock): what other runs wrote meanwhile stays,
  // this run's changes go on top.
  if (!ReadStored()) {
    m_eProblem = Problem::NotRead;
    return false;
  }
  if (fnChange)
    fnChange(*this);
  // Without the lock nothing is written; that matters only when something would change.
  if (eLock != Problem::None && !HoldsChanges()) {
    m_eProblem = eLock;
    return false;
  }
  if (eLock == Problem::None) {
    const Problem eWritten = WriteChanges();
    if (eWritten != Problem::None && eWritten != Problem::FolderNotFlushed) {
      m_eProblem = eWritten;
      return false;
    }
    m_eProblem = eWritten;
  }
  m_changes.clear();
  return true;
}

bool CSettingsStore::DeleteAll() {
  m_bLoaded = true;
  ForgetStored();
  m_changes.clear();
  if (m_strFilePath.empty()) {
    m_eProblem = Problem::NoHome;  // nothing is left, and nothing was deleted
    return true;
  }
  if (HasStored()) {
    // Only under the lock: a run that writes the settings meanwhile would
    // bring them back half way. Without the lock they stay.
    const Problem eLock = TakeLock();
    const bool bRemoved = eLock == Problem::None && RemoveStored();
    ReleaseLock();
    if (!bRemoved) {
      m_eProblem = eLock != Problem::None ? eLock : Problem::NotWritten;
      return false;
    }
  }
  RemoveEmptyOrganization();
  return !HasStored();
}

std::string CSettingsStore::GetProblemPath() const { return m_eProblem == Problem::Locked ? LockPath() : m_strFilePath; }

bool CSettingsStore::ReadFailed() {
  Load();
  return m_bReadFailed;
}
