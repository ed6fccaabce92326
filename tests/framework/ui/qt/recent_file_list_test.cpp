// The recent-file list in Kem.ini as Qt's own INI reader reads it: the
// files of earlier versions were written by it, and it reads Kem's.
#include <gtest/gtest.h>

#include <QSettings>

#include <string>
#include <vector>

#include "framework/core/command_ids.h"
#include "framework/ui/recent_file_list.h"
#include "framework/ui/settings_store.h"
#include "support/recent_entries.h"

namespace {

TEST(RecentFileListTest, WritesEachEntryUnderItsNumberAndReadsThemBack) {
  CSettingsStore store("KemUiTest", "RecentFiles");
  CRecentFileList list(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4, 30);
  list.Add("/a");
  list.Add("/b");
  list.WriteList(store);
  ASSERT_TRUE(store.Update(nullptr));

  QSettings file(QString::fromStdString(store.GetFilePath()), QSettings::IniFormat);
  file.beginGroup(QStringLiteral("Recent File List"));
  EXPECT_EQ(file.childKeys(), (QStringList{QStringLiteral("File1"), QStringLiteral("File2")}));
  EXPECT_EQ(file.value(QStringLiteral("File1")).toString(), QStringLiteral("/b"));

  CRecentFileList copy(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4, 30);
  copy.ReadList(store);
  EXPECT_EQ(Entries(copy), (std::vector<std::string>{"/b", "/a", "", ""}));
  store.DeleteAll();
}

}  // namespace
