// CSettingsStore: the per-user settings of the application, kept under the
// names of an organization and of the application, in sections of named
// entries (paths and integers).
//
// Where they are kept is the backend's: on Linux one INI file under the
// user's configuration folder (framework/ui/qt/settings_store.cpp, with its
// rules), on Windows the registry of the current user,
// "Software\<organization>\<application>", one key per section.
//
// Writing merges: Update reads what the settings hold at that moment, makes
// this run's changes again on top of it, and writes the result, so that
// what other runs wrote meanwhile stays. Failures never stop the program:
// they are remembered, and the caller decides whether to report them.
#pragma once

#include <functional>
#include <memory>
#include <string>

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
    FolderNotFlushed,  // the new settings are in place, but their folder could not be written to disk (Linux)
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
  int GetInt(const char* pszSection, const char* pszEntry, int nDefault);
  // Changes are made here at once and reach the settings with the next Update.
  void WritePath(const char* pszSection, const char* pszEntry, const CString& strPath);
  void WriteInt(const char* pszSection, const char* pszEntry, int nValue);
  // Removes the entry; the section's other entries stay.
  void DeleteEntry(const char* pszSection, const char* pszEntry);
  // Reads the settings again, makes the changes made so far on what they
  // hold now, then lets fnChange (when given) read and change the settings as
  // they are now, and writes the result when it differs from what they held.
  // False when it could not; GetProblem tells why. True with the problem
  // FolderNotFlushed when the new settings are in place but their folder
  // could not be written to disk.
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
  // The backend's state: what it read, this run's changes, and the helpers
  // that reach the place. Defined by the backend.
  struct CNative;

  std::string m_strFilePath;           // the place of the settings; empty without one
  Problem m_eProblem = Problem::None;  // the latest failure
  std::unique_ptr<CNative> m_pNative;  // the backend's state
};
