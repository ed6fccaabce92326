// CSettingsStore: the per-user settings of the application, kept in one INI
// file (see CIniText for its format).
//
// The file is "<config>/<organization>/<application>.ini", where <config> is
// $XDG_CONFIG_HOME when it is set to an absolute path, and otherwise the
// ".config" folder of the home: $HOME when it is an absolute path, else the
// home the password database gives the user. A home must exist and must not
// be the root folder; without one there are no settings (the path is empty,
// nothing is read or written). Sections are INI sections.
//
// The file is read without a lock, since it is only ever replaced whole.
// Writing merges: the file is read again, this run's changes are made on what
// it holds now, and, when that changes it, the result replaces the file the
// way CFile replaces a file (a new file beside it, flushed, renamed over it,
// the folder flushed, the permission bits kept; a symbolic link followed by
// the same rule, ResolveReplaceTarget) under an advisory lock on
// "<file>.lock", waited for about a second at most; without the lock the file
// is left as it is. Only the very file that was read is replaced, and only
// when it is a regular file (directly or through symbolic links) that belongs
// to the user running the program and that this user may write; a file that
// did not parse completely, or is no regular file, is never written.
//
// Nothing is made or written in a folder of another user: when the
// configuration folder or the organization's folder belongs to another user
// (or, while missing, the nearest folder above it that exists does), there
// is no place for settings, as without a home.
//
// Failures never stop the program: they are remembered, and the caller
// decides whether to report them.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/cstring.h"
#include "framework/core/types.h"
#include "framework/ui/ini_text.h"

class CSettingsStore {
public:
  // Why the settings could not be used.
  enum class Problem {
    None,
    NoHome,      // there is no place for settings: no home folder
    NotRead,     // the file cannot be read, is no regular file, or did not parse completely
    NotWritten,  // the file or its folder cannot be written, or the file is not the user's own
    Locked,      // the lock cannot be had (another run keeps it, or something it cannot open is in its place)
    FolderNotFlushed,  // the new file is in place, but its folder could not be written to disk
  };

  // Opens the store; nothing is read or created yet. Names are UTF-8.
  CSettingsStore(const char* pszOrganization, const char* pszApplication);
  CSettingsStore(const CSettingsStore&) = delete;
  CSettingsStore& operator=(const CSettingsStore&) = delete;

  // The settings file's path (bytes as the system spells them); empty when
  // there is no home (or it is another user's).
  const std::string& GetFilePath() const { return m_strFilePath; }
  // The path of the settings file for these names under the current
  // environment; empty when there is no home, or when the configuration or
  // the organization's folder is another user's.
  static std::string FilePathFor(const char* pszOrganization, const char* pszApplication);

  // Makes sure something exists under the file's name (creating the missing
  // folders of its path with mode 0700 and an empty file; whatever is there
  // already is left as it is); false when it cannot.
  bool Create();
  // A path byte for byte as the system spells it; empty when missing.
  CString GetPath(const char* pszSection, const char* pszEntry);
  int GetInt(const char* pszSection, const char* pszEntry, int nDefault);
  // Changes are made here at once and reach the file with the next Update.
  void WritePath(const char* pszSection, const char* pszEntry, const CString& strPath);
  void WriteInt(const char* pszSection, const char* pszEntry, int nValue);
  // Removes the entry; the section's other entries stay.
  void DeleteEntry(const char* pszSection, const char* pszEntry);
  // Reads the file again, makes the changes made so far on what it holds
  // now, then lets fnChange (when given) read and change the settings as they
  // are now, and, under the lock, writes the result when it differs from the file.
  // False when it could not; GetProblem tells why. True with the problem
  // FolderNotFlushed when the new file is in place but its folder could not
  // be written to disk.
  bool Update(const std::function<void(CSettingsStore&)>& fnChange);
  // Under the lock, deletes the file, and then the organization's folder if
  // it is empty. False when the file is still there afterwards (GetProblem
  // tells why; without the lock the file is left as it is).
  bool DeleteAll();

  // True once reading the file failed (it exists but cannot be read, is no
  // regular file, or did not parse completely).
  bool ReadFailed();
  // The latest failure; Problem::None when there was none.
  Problem GetProblem() const { return m_eProblem; }
  // The file the latest failure concerns: the lock file for Problem::Locked,
  // else the settings file.
  std::string GetProblemPath() const;

private:
  // One change made by this run, made again on the file as it is at writing time.
  struct PendingChange {
    std::string strSection;            // the section
    std::string strEntry;              // the entry
    std::optional<std::string> value;  // the entry's new value (bytes); none: the entry is deleted
    bool bNumber = false;              // the value is a number (WriteInt), kept as such where the store has types
  };

  // Reads the file the first time a value is asked for or changed.
  void Load();
  // Makes the change here and keeps it for the next write.
  void Apply(PendingChange change);
  // Reads and parses the file into rText, its bytes into rBytes and its
  // status into rStat (all zero when it is missing, which reads as empty).
  // False (and the problem set) when it cannot be read, is no regular file
  // or did not parse completely.
  bool ReadFile(CIniText& rText, std::string& rBytes, struct stat& rStat);
  // Replaces the file read as rRead (or the regular file a link leads to)
  // with the bytes; creates it when it was missing. False (and the problem
  // set) when it is not the user's own regular file, is no longer the file
  // that was read, or cannot be replaced; true with the problem
  // FolderNotFlushed when only the flush of its folder failed.
  bool WriteFile(const std::string& strBytes, const struct stat& rRead);
  // The lock file beside the settings file.
  std::string LockPath() const;

  std::string m_strFilePath;            // the INI file; empty without a home
  bool m_bLoaded = false;               // the file has been read (or there is none to read)
  bool m_bReadFailed = false;           // reading it failed
  CIniText m_text;                      // the settings as read, with this run's changes
  std::vector<PendingChange> m_changes;  // this run's changes not yet written, in order
  Problem m_eProblem = Problem::None;   // the latest failure
};
