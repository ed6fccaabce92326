#include <gtest/gtest.h>

#include <QSettings>

#include <string>
#include <vector>

#include "framework/core/command_ids.h"
#include "framework/core/text_codec.h"
#include "framework/ui/recent_file_list.h"
#include "framework/ui/settings_store.h"

namespace {

std::vector<std::string> Entries(const CRecentFileList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.GetSize(); ++i)
    names.emplace_back(list[i].View());
  return names;
}

TEST(RecentFileListTest, NewestFirstWithoutDuplicates) {
  struct {
    std::vector<std::string> added;
    std::vector<std::string> entries;
    const char* why;
  } cases[] = {
      {{}, {"", "", ""}, "empty"},
      {{"/a"}, {"/a", "", ""}, "one"},
      {{"/a", "/b"}, {"/b", "/a", ""}, "newest first"},
      {{"/a", "/b", "/a"}, {"/a", "/b", ""}, "a path added again moves to the top"},
      {{"/a", "/b", "/c", "/d"}, {"/d", "/c", "/b"}, "the oldest falls off"},
      {{"/a", "/b", "/c", "/c"}, {"/c", "/b", "/a"}, "the top added again stays"},
  };
  for (const auto& c : cases) {
    CRecentFileList list(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 3, 30);
    for (const std::string& path : c.added)
      list.Add(CString(path));
    EXPECT_EQ(Entries(list), c.entries) << c.why;
  }
}

TEST(RecentFileListTest, DisplayNamesFitTheMenu) {
  struct {
    const char* path;
    const char* shown;
    const char* why;
  } cases[] = {
      {"/work/a.txt", "a.txt", "a file of the current folder: its name"},
      {"/work/sub/a.txt", "/work/sub/a.txt", "elsewhere: the path"},
      {"/home/someone/documents/2024/report.txt", "/home/.../2024/report.txt", "long: shortened in the middle"},
      {"/x/a-file-name-longer-than-thirty-characters.txt", "a-file-name-longer-than-thirty-characters.txt",
       "a name too long on its own is shown whole"},
  };
  for (const auto& c : cases) {
    CRecentFileList list(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4, 30);
    list.Add(CString(c.path));
    EXPECT_EQ(TextToUtf8(list.GetDisplayName(0, "/work").View()), c.shown) << c.why;
  }
}

TEST(RecentFileListTest, WritesEachEntryUnderItsNumberAndReadsThemBack) {
  CSettingsStore store("KemUiTest", "RecentFiles");
  CRecentFileList list(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4, 30);
  list.Add("/a");
  list.Add("/b");
  list.WriteList(store);
  ASSERT_TRUE(store.Flush());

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
