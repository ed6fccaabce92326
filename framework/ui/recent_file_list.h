// CRecentFileList: the paths of the documents used last, newest first.
//
// The list holds at most its size of paths. Adding a path that is already
// there moves it to the top, spelt as it was added now. Two paths are one
// entry when they name the same file by the system's rules (path_name.h): on
// Linux when their bytes are equal; on Windows also when they differ in case,
// in "/" against "\", or as a relative name against its full path. Entries are read from and written to one section
// of the settings, each under the entry format with its number from 1
// ("File1", "File2", ...). Several runs may share the settings: writing the
// list merges this run's additions and removals into the list the settings
// hold at that moment. Paths are bytes as the system spells them; menus show
// each path readably, abbreviated to a display length.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/core/cstring.h"
#include "framework/core/types.h"

class CSettingsStore;

class CRecentFileList {
public:
  // REQUIRES: nSize > 0 (checked in debug builds).
  CRecentFileList(UINT nStart, const char* pszSection, const char* pszEntryFormat, int nSize, int nMaxDispLen);

  // Puts the path at the top (moving it there when it is already listed); the
  // oldest falls off a full list. Paths are full paths as the system spells them.
  void Add(const CString& strPathName);
  // Takes the entry out; the ones below move up.
  // REQUIRES: 0 <= nIndex < GetSize() (checked in debug builds).
  void Remove(int nIndex);
  int GetSize() const { return static_cast<int>(m_arrNames.size()); }
  // The entry; empty when the slot is free.
  const CString& operator[](int nIndex) const { return m_arrNames[static_cast<std::size_t>(nIndex)]; }
  // The number of entries from the top that are not empty.
  int GetCount() const;

  // The entry for a menu: the file name alone when it lies in the current
  // folder, else the path, shortened in the middle to the display length.
  // Each part of the path is read in the locale's encoding, or as code page
  // 932 text when it is not text in that encoding.
  CString GetDisplayName(int nIndex, const CString& strCurDir) const;

  // Fills the list from the settings; a missing entry reads as empty.
  void ReadList(CSettingsStore& store);
  // Merges and writes: the paths this run added, newest first, then those
  // the settings hold now that this run did not add or remove, up to the
  // list's size. Writes each entry of the list (deleting those left empty;
  // other keys of the section stay), and takes the merged list as its own.
  // Called inside CSettingsStore::Update: the settings are those stored at
  // that moment.
  void WriteList(CSettingsStore& store);

  UINT m_nStart;  // the command of the first entry

private:
  std::vector<CString> m_arrNames;    // the paths, newest first; empty strings for free slots
  std::vector<CString> m_arrAdded;    // the paths this run added, newest first
  std::vector<CString> m_arrRemoved;  // the paths this run removed and did not add again
  CString m_strSectionName;         // the settings section
  CString m_strEntryFormat;         // "File%d"
  int m_nMaxDisplayLength;          // characters a menu shows of a path
};
