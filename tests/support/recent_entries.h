// The recent-file list as the tests' tables see it: its entries as strings,
// a list of the tests' shape, and a list written into the settings and read
// back by another store.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/command_ids.h"
#include "framework/ui/recent_file_list.h"
#include "framework/ui/settings_store.h"

// The entries, top first; "" for a free slot.
inline std::vector<std::string> Entries(const CRecentFileList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.GetSize(); ++i)
    names.emplace_back(list[i].View());
  return names;
}

// A list of nSize entries under "Recent File List", "File1" and on, with the
// paths added in order and then the entries removed by their index.
inline CRecentFileList RecentList(int nSize, const std::vector<std::string>& added = {},
                                  const std::vector<int>& removed = {}) {
  CRecentFileList list(ID_FILE_MRU_FILE1, "Recent File List", "File%d", nSize, 30);
  for (const std::string& path : added)
    list.Add(CString(path));
  for (int nIndex : removed)
    list.Remove(nIndex);
  return list;
}

// Writes the list into the settings of the organization's application as a
// run does when it ends (merged with what they hold), and expects both the
// list and what another store then reads to be the written entries.
inline void ExpectWrittenAndReadBack(CRecentFileList& list, const char* pszOrganization, const char* pszApplication,
                                     const std::vector<std::string>& written, const char* pszWhy) {
  CSettingsStore store(pszOrganization, pszApplication);
  ASSERT_TRUE(store.Update([&](CSettingsStore& current) { list.WriteList(current); })) << pszWhy;
  EXPECT_EQ(Entries(list), written) << pszWhy;
  CRecentFileList reread = RecentList(list.GetSize());
  CSettingsStore again(pszOrganization, pszApplication);
  reread.ReadList(again);
  EXPECT_EQ(Entries(reread), written) << pszWhy;
  store.DeleteAll();
}
