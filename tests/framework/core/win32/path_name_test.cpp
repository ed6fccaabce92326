// Names of files on Windows, as the system resolves them: case, "/" and
// "\", relative names, "." and "..", the "\\?\" prefix and short names all
// give one file's name, while another file's name stays another; the full
// path shown of a name is the system's, without the prefix.
#include "framework/core/path_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/core/win32/wide_text.h"
#include "framework/core/win32/windows_api.h"
#include "support/temp_folder.h"

namespace {

// Each pair is compared as names, not as files on disk: the test creates none of the files in the
// table, not even the folder "sub", so IsSamePathName has to answer without opening anything.
TEST(PathNameTest, NamesOfOneFileAreTheSameByTheSystemsRules) {
  TempFolder folder;  // the current folder
  const std::string here = Utf8FromWide(folder.Path().wstring());
  // GetShortPathNameW works only on a file that exists, so this one is made first. The stream is a
  // temporary and closes at the end of the statement.
  std::ofstream(folder.Path() / L"long file name.txt") << "x";
  // Starts empty so that a failed call, whose result is not looked at, leaves nothing to compare
  // and the last check is skipped.
  wchar_t shortName[MAX_PATH] = L"";
  const std::wstring longName = (folder.Path() / L"long file name.txt").wstring();
  GetShortPathNameW(longName.c_str(), shortName, MAX_PATH);

  // For example, here\sub\..\e.txt loses "sub\.." and here\.\e.txt loses ".\", so both become
  // here\e.txt and count as the same.
  struct {
    std::string first;
    std::string second;
    bool same;
    const char* why;
  } cases[] = {
      {here + "\\c.txt", here + "\\C.TXT", true, "case does not matter"},
      {"Z:\\tmp\\e.txt", "z:\\TMP\\e.txt", true, "nor in the drive and the folders"},
      {here + "\\\xc3\xa4.txt", here + "\\\xc3\x84.txt", true, "nor beyond ASCII (a with diaeresis)"},
      {here + "\\sub\\e.txt", here + "/sub/e.txt", true, "\"/\" separates as \"\\\" does"},
      {"e.txt", here + "\\e.txt", true, "a relative name is its full path from the current folder"},
      {here + "\\sub\\..\\e.txt", here + "\\.\\e.txt", true, "\".\" and \"..\" are resolved"},
      {"\\\\?\\" + here + "\\e.txt", here + "\\e.txt", true, "the \"\\\\?\\\" prefix changes no name"},
      {here + "\\e.txt", here + "\\e.txt.", true, "the system drops a name's final dot"},
      {here + "\\c.txt", here + "\\d.txt", false, "another file"},
      {here + "\\c.txt", here + "\\c.txt\\x", false, "a name below it"},
      {"C:\\tmp\\e.txt", "D:\\tmp\\e.txt", false, "another drive"},
      {"", "", true, "two free entries"},
      {"", here + "\\e.txt", false, "a free entry names no file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSamePathName(c.first, c.second), c.same) << c.why << ": " << c.first << " and " << c.second;
    // The answer must not depend on the order: resolving or stripping the prefix on one side alone
    // would pass one of the two checks and fail the other.
    EXPECT_EQ(IsSamePathName(c.second, c.first), c.same) << c.why << " (the other way round)";
  }
  // A short name, where the file system gives one, is the long name's file.
  if (*shortName && std::wstring(shortName) != longName) {
    // Reached only when the system gave a short form that differs from the long one; a volume
    // without short names may hand the long name back, which would prove nothing.
    EXPECT_TRUE(IsSamePathName(Utf8FromWide(shortName), Utf8FromWide(longName))) << Utf8FromWide(shortName);
  }
}

TEST(PathNameTest, TheFullPathIsTheSystemsWithoutItsLongForm) {
  TempFolder folder;  // the current folder
  const std::string here = Utf8FromWide(folder.Path().wstring());
  // The names go in and come out as the same kind of bytes, and the folders in them need not
  // exist: "a/b//temp.txt" gives here\a\b\temp.txt although neither "a" nor "b" is made.
  struct {
    std::string name;
    std::string full;
    const char* why;
  } cases[] = {
      {"temp.txt", here + "\\temp.txt", "a relative name from the current folder"},
      {".\\temp.txt", here + "\\temp.txt", "\".\" goes"},
      {"a\\..\\temp.txt", here + "\\temp.txt", "\"..\" takes the part before it away"},
      {"a/b//temp.txt", here + "\\a\\b\\temp.txt", "\"/\" is a separator, repeated ones count as one"},
      {"temp.txt. ", here + "\\temp.txt", "the dots and spaces at a name's end go"},
      {here + "\\sub\\", here + "\\sub", "a folder's path ends without a separator"},
      {"C:\\", "C:\\", "... unless it is a root"},
      {"\\\\?\\" + here + "\\e.txt", here + "\\e.txt", "the long form's prefix is not shown"},
      {here + "\\\xe3\x83\x86.txt", here + "\\\xe3\x83\x86.txt", "names beyond ASCII as they are"},
  };
  // AfxFullPath returns a temporary CString, so its view is copied into a std::string before the
  // comparison.
  for (const auto& c : cases)
    EXPECT_EQ(std::string(AfxFullPath(CString(c.name.c_str())).View()), c.full) << c.why << ": " << c.name;
}

}  // namespace
