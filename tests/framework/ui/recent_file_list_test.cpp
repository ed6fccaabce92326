/*
 * Checks the recent-file list without any window: the order of its entries, the names it shows and
 * the way it writes itself to a settings file. The first tests fill a list in memory and compare
 * its slots or its display name. The last one plays two program runs sharing one file: the list
 * reads the file, is changed, and the file is replaced before the list writes. Changes must follow
 * the reading, since the merge depends on what this run added or removed since then.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/command_ids.h"
#include "framework/core/text_codec.h"
#include "framework/ui/recent_file_list.h"
#include "framework/ui/settings_store.h"
#include "support/recent_entries.h"

namespace {

// Entries yields a string for each slot, empty where unused, so every expectation has three.
// Adding /a, /b, /c, /c must give /c, /b, /a; if the repeat took a slot of its own, /a would be
// pushed out.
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
      {{"/a/c.txt", "/a/C.TXT"}, {"/a/C.TXT", "/a/c.txt", ""}, "names that differ in case are two files on Linux"},
      {{"/a/e.txt", "/a//e.txt"}, {"/a//e.txt", "/a/e.txt", ""}, "and so are two spellings of one path: bytes count"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Entries(RecentList(3, c.added)), c.entries) << c.why;
}

TEST(RecentFileListTest, DisplayNamesFitTheMenuAndShowReadably) {
  struct {
    // A hex escape in a literal runs on through every hex digit. The byte after \x83 is therefore
    // written \x65 and not as the letter e, while X and g end the escape by themselves.
    const char* path;
    const char* shown;
    const char* why;
  } cases[] = {
      {"/work/a.txt", "a.txt", "a file of the current folder: its name"},
      {"/work/sub/a.txt", "/work/sub/a.txt", "elsewhere: the path"},
      {"/home/someone/documents/2024/report.txt", "/home/.../2024/report.txt", "long: shortened in the middle"},
      {"/x/a-file-name-longer-than-thirty-characters.txt", "a-file-name-longer-than-thirty-characters.txt",
       "a name too long on its own is shown whole"},
      {"/work/\x83\x65\x83X\x83g.txt", "テスト.txt", "a Shift_JIS name: its characters"},
      {"/\xe4\xbd\x9c\xe6\xa5\xad/\x83\x65\x83X\x83g.txt", "/作業/テスト.txt", "each part in its own encoding"},
      {"/work/\xff.txt", "?.txt", "a byte of no encoding: a mark of its own"},
  };
  for (const auto& c : cases) {
    // The 30 limits the shown length. The 39 characters of the long path become 25 with the dots;
    // keeping /documents as well would make 35. The long file name has 45 and is still not cut.
    CRecentFileList list(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4, 30);
    list.Add(CString(c.path));
    EXPECT_EQ(TextToUtf8(list.GetDisplayName(0, "/work").View()), c.shown) << c.why;
  }
}

// With four slots, /c added to a list read as /a, and /x, /y, /z, /a on file by then, the result
// is /c, /x, /y, /z: the additions come first, the file's entries follow, and /a no longer fits.
TEST(RecentFileListTest, WritingMergesWithWhatOtherRunsWrote) {
  struct {
    std::vector<std::string> onFileAtStart;  // the list when this run read it
    std::vector<std::string> added;          // what this run added, in order
    std::vector<int> removed;                // then removed, by index
    std::vector<std::string> onFileAtEnd;    // the list other runs left by the time this one writes
    std::vector<std::string> written;
    const char* why;
  } cases[] = {
      {{"/a", "/b"}, {"/c"}, {}, {"/a", "/b"}, {"/c", "/a", "/b", ""}, "alone: as the list shows it"},
      {{"/a"}, {}, {}, {"/x", "/a"}, {"/x", "/a", "", ""}, "a run that added nothing keeps what another added"},
      {{"/a"}, {"/c"}, {}, {"/x", "/y", "/z", "/a"}, {"/c", "/x", "/y", "/z"}, "this run's first, then the others'"},
      {{"/a", "/b"}, {"/b"}, {}, {"/a", "/b"}, {"/b", "/a", "", ""}, "a path opened again moves up, once"},
      {{"/a", "/b"}, {}, {0}, {"/x", "/a", "/b"}, {"/x", "/b", "", ""}, "a removed path stays out"},
      {{"/a"}, {"/c", "/d", "/e", "/f", "/g"}, {}, {"/a"}, {"/g", "/f", "/e", "/d"}, "at most its size"},
  };
  for (const auto& c : cases) {
    CSettingsStore store("KemUiTest", "Merge");
    // Writes the file directly, as another run would, replacing all it held; entries are numbered
    // from File1.
    auto writeFile = [&](const std::vector<std::string>& paths) {
      std::string text = "[Recent File List]\n";
      for (std::size_t i = 0; i < paths.size(); ++i)
        text += "File" + std::to_string(i + 1) + "=" + paths[i] + "\n";
      // The folder must exist first, since an ofstream that cannot open its file fails without a
      // word. The temporary stream is closed at the end of its statement, so the text is on disk
      // before anything reads it.
      std::filesystem::create_directories(std::filesystem::path(store.GetFilePath()).parent_path());
      std::ofstream(store.GetFilePath()) << text;
    };
    writeFile(c.onFileAtStart);
    CRecentFileList list = RecentList(4);
    list.ReadList(store);
    for (const std::string& path : c.added)
      list.Add(CString(path));
    // Indexes count in the list as it stands after the additions.
    for (int nIndex : c.removed)
      list.Remove(nIndex);
    // Replaced only after ReadList, so the list has not seen these entries and must pick them up
    // when it writes.
    writeFile(c.onFileAtEnd);
    ExpectWrittenAndReadBack(list, "KemUiTest", "Merge", c.written, c.why);
  }
}

}  // namespace
