// CSettingsStore: the per-user settings of the application, kept under the
// names of an organization and of the application, in sections of named
// entries (paths and integers).
//
// The store keeps the protocol (settings_store.cpp); where the settings are
// kept is the backend's: on Linux one INI file under the user's
// configuration folder, replaced whole under a lock file beside it
// (framework/ui/posix/settings_store.cpp, with its rules), on Windows the
// registry of the current user, "Software\<organization>\<application>",
// one key per section, written value by value under a named mutex
// (framework/ui/win32/settings_store.cpp).
//
// This run's changes are kept as they are made, and reading an entry gives
// the latest change of it, else what the settings held when they were last
// read. Writing merges: Update takes the lock (waiting about a second at
// most), reads the settings again, lets its caller read and change them, and
// makes this run's changes on what they hold now, so that whatever other
// runs wrote meanwhile stays: their entries, and on Linux every other line
// of the file. Settings larger than 1 MiB (a file; on Windows a value) are
// none of this program's and are not read. Failures never stop the
// program: they are remembered, and the caller decides whether to report
// them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/cstring.h"
#include "framework/core/types.h"

class CSettingsStore {
public:
  // Why the settings could not be used.
  enum class Problem {
    None,
    NoHome,      // there is no place for settings: no home folder (Linux)
    NotRead,     // the settings cannot be read, or what holds them is not what it must be
    NotWritten,  // the settings cannot be written, or their place is not the user's own
    Locked,      // the lock cannot be had (another run keeps it, or something it cannot open is in its place)
    FolderNotFlushed,  // the new settings are in place, but their folder (on Windows their key) is not surely on disk
  };

  // Opens the store; nothing is read or created yet. Names are UTF-8.
  CSettingsStore(const char* pszOrganization, const char* pszApplication);
  ~CSettingsStore();
  CSettingsStore(const CSettingsStore&) = delete;
  CSettingsStore& operator=(const CSettingsStore&) = delete;

  // The place of the settings as a person finds it (on Linux the file's
  // path, on Windows the registry key's full name), as the system spells it;
  // empty when there is no place for settings.
  const std::string& GetFilePath() const { return m_strFilePath; }
  // The place of the settings for these names under the current environment;
  // empty when there is none.
  static std::string FilePathFor(const char* pszOrganization, const char* pszApplication);

  // Makes sure the place of the settings exists (creating what is missing;
  // whatever is there already is left as it is); false when it cannot.
  bool Create();
  // A path byte for byte as the system spells it; empty when missing.
  CString GetPath(const char* pszSection, const char* pszEntry);
  // A number written as a number; nDefault when it is missing or is none
  // (decimal text with an optional sign, on Linux; on Windows a number value).
  int GetInt(const char* pszSection, const char* pszEntry, int nDefault);
  // Changes are made here at once and reach the settings with the next Update.
  void WritePath(const char* pszSection, const char* pszEntry, const CString& strPath);
  void WriteInt(const char* pszSection, const char* pszEntry, int nValue);
  // Removes the entry; the section's other entries stay.
  void DeleteEntry(const char* pszSection, const char* pszEntry);
  // Reads the settings again, lets fnChange (when given) read and change the
  // settings as they are now, and makes the changes made so far on what they
  // hold, writing only when that changes them. False when it could not (the
  // changes are kept for a later Update); GetProblem tells why. True with
  // the problem FolderNotFlushed when the new settings are in place but
  // their folder could not be written to disk.
  bool Update(const std::function<void(CSettingsStore&)>& fnChange);
  // Deletes the application's settings, and then the organization's place
  // when that is empty. False when the settings are still there afterwards
  // (GetProblem tells why). True with the problem NoHome when there is no
  // place for settings at all: nothing is there, and nothing was deleted.
  bool DeleteAll();

  // True once reading the settings failed (they exist but cannot be read,
  // or are not what they must be).
  bool ReadFailed();
  // The latest failure; Problem::None when there was none.
  Problem GetProblem() const { return m_eProblem; }
  // The place the latest failure concerns, as the system spells it: on Linux
  // the lock file for Problem::Locked; else the settings' place.
  std::string GetProblemPath() const;

private:
  // One change made by this run, made again on the settings as they are
  // when they are written.
  struct CChange {
    std::string strSection;            // the section
    std::string strEntry;              // the entry
    std::optional<std::string> value;  // the new value (bytes; a number's decimal text); none: deleted
    bool bNumber = false;              // the value is a number (WriteInt)
  };

  // The most a settings file, or a value of the registry, may hold.
  static constexpr std::size_t kMaxBytes = std::size_t(1) << 20;

  // A number as the settings keep it in text: decimal, with an optional
  // sign; none for anything else.
  static std::optional<int> NumberIn(std::string_view text);

  // Reads the settings the first time a value is asked for or changed.
  void Load();
  // Keeps the change (after the first read).
  void Change(CChange change);
  // The latest change of the entry; nullptr when this run made none.
  const CChange* LatestChange(const char* pszSection, const char* pszEntry) const;
  // The entry as the settings held it when they were last read (a number as
  // its decimal text); none when it is missing or is not of that kind.
  std::optional<std::string> Stored(const char* pszSection, const char* pszEntry, bool bNumber);
  // Takes the lock, asking for it again for about a second at most.
  Problem TakeLock();

  // The backend's steps (posix/settings_store.cpp, win32/settings_store.cpp).
  // Creates the place of the settings; false when it cannot.
  bool CreatePlace();
  // Reads the settings as they are now; false when they exist but cannot be
  // read or are not what they must be (then they read as empty).
  bool ReadStored();
  // Forgets what was read: the settings read as empty until read again.
  void ForgetStored();
  // The entry as last read; nothing when it is missing or is not of the kind
  // (bNumber: a number, as its decimal text). *pbFailed tells a failure to
  // read it, where entries are read one by one.
  std::optional<std::string> StoredValue(const std::string& strSection, const std::string& strEntry, bool bNumber,
                                         bool* pbFailed);
  // Asks for the lock once: false while another holds it (ask again);
  // true with *pProblem None when it is held, else with why it cannot be had.
  bool TryLock(Problem* pProblem);
  // Lets go of the lock, if it is held.
  void ReleaseLock() noexcept;
  // True when the settings hold this run's changes already.
  bool HoldsChanges();
  // Makes this run's changes on the settings, under the lock: None,
  // FolderNotFlushed when only the flush after them failed, or the failure
  // (the settings as they were).
  Problem WriteChanges();
  // True while something may be stored at the place.
  bool HasStored();
  // Removes the application's settings, under the lock; false when it cannot.
  bool RemoveStored();
  // Removes the organization's place when nothing is left in it.
  void RemoveEmptyOrganization();
  // Where the lock is, for the messages: on Linux the lock file's path, on
  // Windows the settings' place.
  std::string LockPath() const;

  // The backend's state: what it read, and the lock while it is held.
  // Defined by the backend.
  struct CNative;
  struct CNativeDeleter {
    void operator()(CNative* pNative) const noexcept;
  };

  std::string m_strFilePath;           // the place of the settings; empty without one
  Problem m_eProblem = Problem::None;  // the latest failure
  bool m_bLoaded = false;              // the settings have been read (or there are none to read)
  bool m_bReadFailed = false;          // reading them failed
  std::vector<CChange> m_changes;      // this run's changes not yet written, in order
  std::unique_ptr<CNative, CNativeDeleter> m_pNative;  // the backend's state
};
