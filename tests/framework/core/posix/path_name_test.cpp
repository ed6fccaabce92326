// Names of files on Linux: their bytes. Two spellings that differ in any
// byte are two names, as the system takes them; the full path shown of a
// name is worked out by its text from the current folder.
#include "framework/core/path_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace {

// Each row is a pair of names with the expected verdict; the names need not exist, since only
// their bytes are to be compared.
TEST(PathNameTest, NamesAreTheSameOnlyByteForByte) {
  struct {
    const char* first;
    const char* second;
    bool same;
    const char* why;
  } cases[] = {
      {"/tmp/e.txt", "/tmp/e.txt", true, "the same bytes"},
      {"/tmp/c.txt", "/tmp/C.TXT", false, "case matters"},
      {"/tmp/e.txt", "/tmp//e.txt", false, "another spelling is another name"},
      {"/tmp/e.txt", "e.txt", false, "a relative name is not resolved"},
      {"/tmp/\x83\x65", "/tmp/\x83\x45", false, "bytes that are no UTF-8 compare as bytes"},
      {"", "", true, "two free entries"},
      {"", "/tmp/e.txt", false, "a free entry names no file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSamePathName(c.first, c.second), c.same) << c.why;
    // The verdict must not depend on the order: a comparison that stopped at the end of its first
    // name would take "" and "/tmp/e.txt" as the same one way round only.
    EXPECT_EQ(IsSamePathName(c.second, c.first), c.same) << c.why << " (the other way round)";
  }
}

TEST(PathNameTest, TheFullPathIsTheNamesTextFromTheCurrentFolder) {
  TempFolder folder;  // the current folder
  const std::string here = folder.Path().string();
  std::filesystem::create_directory("real");
  // Resolving this link would turn "link/temp.txt" into here + "/real/temp.txt", so that row fails
  // if links are followed.
  std::filesystem::create_directory_symlink("real", "link");
  struct {
    std::string name;
    // Held as a string because many rows build it from here; a pointer into such a temporary would
    // dangle once the table is set up.
    std::string full;
    const char* why;
  } cases[] = {
      {"temp.txt", here + "/temp.txt", "a relative name from the current folder"},
      {"./temp.txt", here + "/temp.txt", "\".\" goes"},
      {"a/../temp.txt", here + "/temp.txt", "\"..\" takes the part before it away"},
      {"link/../temp.txt", here + "/temp.txt", "... by the text: the link is not followed"},
      {"link/temp.txt", here + "/link/temp.txt", "a link on the way is shown as given"},
      {"a//b///temp.txt", here + "/a/b/temp.txt", "repeated separators count as one"},
      {"/tmp/x/./", "/tmp/x", "a folder's path ends without a separator"},
      {"/", "/", "... unless it is the root"},
      {"/tmp/k\xe9m-\x83\x65.txt", "/tmp/k\xe9m-\x83\x65.txt", "bytes that are no text stay as they are"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::string(AfxFullPath(CString(c.name.c_str())).View()), c.full) << c.why << ": " << c.name;
}

TEST(PathNameTest, WithoutACurrentFolderANameIsShownAsGiven) {
  TempFolder folder;
  std::filesystem::create_directory("gone");
  std::filesystem::current_path("gone");
  // Linux lets an empty folder go while a process is in it, and asking for the current folder then
  // fails. The path starts at the outer folder because a plain "gone" would be looked up inside
  // the folder just entered.
  std::filesystem::remove(folder.Path() / "gone");
  EXPECT_EQ(std::string(AfxFullPath(CString("temp.txt")).View()), "temp.txt");
}

}  // namespace
