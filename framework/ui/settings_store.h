// CSettingsStore: the per-user settings of the application, kept by QSettings
// in one INI file.
//
// The file is "<config>/<organization>/<application>.ini", where <config> is
// $XDG_CONFIG_HOME when it is set to an absolute path and ~/.config
// otherwise. Sections are INI groups. Deleting the store deletes the file and
// the organization's folder when that is then empty. Failures never stop the
// program: they are remembered, and the caller decides whether to report them.
#pragma once

#include <memory>
#include <string>

#include "framework/core/cstring.h"
#include "framework/core/types.h"

class QSettings;

class CSettingsStore {
public:
  // Opens the store; nothing is read or created yet. Names are UTF-8.
  CSettingsStore(const char* pszOrganization, const char* pszApplication);
  ~CSettingsStore();
  CSettingsStore(const CSettingsStore&) = delete;
  CSettingsStore& operator=(const CSettingsStore&) = delete;

  // The settings file's path (UTF-8, for messages and tests).
  const std::string& GetFilePath() const { return m_strFilePath; }
  // The path of the settings file for these names under the current environment.
  static std::string FilePathFor(const char* pszOrganization, const char* pszApplication);

  // Makes sure the file exists (with its folders); FALSE when it cannot.
  BOOL Create();
  // The value as text (strings are UTF-8 in the file, code page 932 here;
  // paths are kept byte for byte); strDefault when missing.
  CString GetString(const char* pszSection, const char* pszEntry, const CString& strDefault = CString());
  // A path as the system spells it; empty when missing.
  CString GetPath(const char* pszSection, const char* pszEntry);
  int GetInt(const char* pszSection, const char* pszEntry, int nDefault);
  void WriteString(const char* pszSection, const char* pszEntry, const CString& strValue);
  void WritePath(const char* pszSection, const char* pszEntry, const CString& strPath);
  void WriteInt(const char* pszSection, const char* pszEntry, int nValue);
  void DeleteSection(const char* pszSection);
  // Writes what changed to the file; FALSE when it could not.
  BOOL Flush();
  // Deletes the file and then the organization's folder if it is empty.
  // FALSE when the file is still there afterwards.
  BOOL DeleteAll();

  // TRUE once reading the file failed (it exists but cannot be read or parsed).
  BOOL ReadFailed();

private:
  std::string m_strFilePath;                // the INI file
  std::unique_ptr<QSettings> m_pSettings;   // the open settings; nullptr after DeleteAll
};
