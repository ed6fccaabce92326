// The recent-file list on Windows: one file is one entry, however its name
// is spelt (case, "/" against "\", a relative name against its full path),
// and the spelling used last is the one kept, also when the list is merged
// with what another run wrote in the registry.
#include "framework/ui/recent_file_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/command_ids.h"
#include "framework/core/win32/wide_text.h"
#include "framework/core/win32/windows_api.h"
#include "framework/ui/settings_store.h"
#include "support/recent_entries.h"

namespace {

TEST(RecentFileListTest, OneFileIsOneEntryInTheSpellingUsedLast) {
  const std::string here = Utf8FromWide(std::filesystem::current_path().wstring());
  struct {
    std::vector<std::string> added;
    std::vector<std::string> entries;
    const char* why;
  } cases[] = {
      {{"C:\\tmp\\c.txt", "C:\\TMP\\C.TXT"}, {"C:\\TMP\\C.TXT", "", ""}, "case: one entry, spelt as last"},
      {{"Z:\\tmp\\e.txt", "z:\\TMP\\e.txt"}, {"z:\\TMP\\e.txt", "", ""}, "the drive's letter too"},
      {{"C:\\tmp\\e.txt", "C:/tmp/e.txt"}, {"C:/tmp/e.txt", "", ""}, "\"/\" against \"\\\""},
      {{here + "\\e.txt", "e.txt"}, {"e.txt", "", ""}, "a relative name against its full path"},
      {{"C:\\tmp\\a.txt", "C:\\tmp\\b.txt", "C:\\TMP\\A.TXT"}, {"C:\\TMP\\A.TXT", "C:\\tmp\\b.txt", ""},
       "the entry moves to the top"},
      {{"C:\\tmp\\a.txt", "C:\\tmp\\a.txt.bak"}, {"C:\\tmp\\a.txt.bak", "C:\\tmp\\a.txt", ""}, "another file stays another"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Entries(RecentList(3, c.added)), c.entries) << c.why;
}

TEST(RecentFileListTest, MergingWithAnotherRunsListKeepsOneEntryAFile) {
  struct {
    std::vector<std::string> inRegistry;  // the list another run wrote by the time this one writes
    std::vector<std::string> added;       // what this run added, in order
    std::vector<int> removed;             // then removed, by index
    std::vector<std::string> written;
    const char* why;
  } cases[] = {
      {{"C:\\TMP\\E.TXT", "C:\\tmp\\x.txt"}, {"c:\\tmp\\e.txt"}, {}, {"c:\\tmp\\e.txt", "C:\\tmp\\x.txt", "", ""},
       "this run's spelling, once"},
      {{"Z:/tmp/a.txt"}, {"Z:\\tmp\\a.txt", "Z:\\tmp\\b.txt"}, {1}, {"Z:\\tmp\\b.txt", "", "", ""},
       "a file this run removed stays out, however the registry spells it"},
  };
  for (const auto& c : cases) {
    {
      CSettingsStore other("KemRecentFileTest", "Kem");
      for (std::size_t i = 0; i < c.inRegistry.size(); ++i)
        other.WritePath("Recent File List", ("File" + std::to_string(i + 1)).c_str(), CString(c.inRegistry[i]));
      ASSERT_TRUE(other.Update(nullptr));
    }
    CRecentFileList list = RecentList(4, c.added, c.removed);
    ExpectWrittenAndReadBack(list, "KemRecentFileTest", "Kem", c.written, c.why);
  }
}

}  // namespace
