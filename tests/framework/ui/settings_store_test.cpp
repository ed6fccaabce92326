/*
 * Checks a settings store that keeps its values in a file: where the file goes, that values come
 * back unchanged, what deletion leaves on disk, and how a file that cannot be read shows up.
 * Values are read back through a second store object, not the one that wrote them. The tests that
 * touch the disk use the process's own XDG_CONFIG_HOME and tell their files apart by application
 * name.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "framework/core/text_codec.h"
#include "framework/ui/settings_store.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
  // The old value is copied before the change, because setenv and unsetenv may invalidate the
  // pointer getenv gave. A null pszValue unsets the variable, which differs from setting it to "".
  ScopedEnv(const char* pszName, const char* pszValue) : m_name(pszName) {
    if (const char* pszOld = getenv(pszName))
      m_old = pszOld;
    if (pszValue)
      setenv(pszName, pszValue, 1);
    else
      unsetenv(pszName);
  }
  ~ScopedEnv() {
    if (m_old)
      setenv(m_name.c_str(), m_old->c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }

private:
  std::string m_name;                // the variable
  std::optional<std::string> m_old;  // its value before; none when it was unset
};

TEST(SettingsStoreTest, FileFollowsTheXdgRule) {
  struct {
    const char* config;
    const char* expected;
    const char* why;
  } cases[] = {
      {"/cfg", "/cfg/Org/App.ini", "XDG_CONFIG_HOME when absolute"},
      {"relative", "/home/u/.config/Org/App.ini", "a relative one is ignored"},
      {"", "/home/u/.config/Org/App.ini", "empty is unset"},
      {nullptr, "/home/u/.config/Org/App.ini", "unset: ~/.config"},
  };
  ScopedEnv home("HOME", "/home/u");
  for (const auto& c : cases) {
    // Made anew for each case, so its destructor restores the variable before the next case
    // starts.
    ScopedEnv config("XDG_CONFIG_HOME", c.config);
    EXPECT_EQ(CSettingsStore::FilePathFor("Org", "App"), c.expected) << c.why;
  }
}

TEST(SettingsStoreTest, KeepsValuesAndPathsExactly) {
  CSettingsStore store("KemUiTest", "Values");
  ASSERT_TRUE(store.Create());
  // A path is kept byte for byte, even when it is no text of code page 932.
  CString strPath("/tmp/\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.txt");
  store.WritePath("Recent File List", "File1", strPath);
  store.WriteString("Section", "Text", TextFromUtf8("無題"));
  store.WriteInt("Settings", "PreviewPages", 2);
  ASSERT_TRUE(store.Flush());

  CSettingsStore again("KemUiTest", "Values");
  EXPECT_EQ(again.GetPath("Recent File List", "File1"), strPath);
  EXPECT_EQ(again.GetString("Section", "Text"), TextFromUtf8("無題"));
  EXPECT_EQ(again.GetInt("Settings", "PreviewPages", 0), 2);
  // The default of 7 is no stored value, so getting it shows that the entry was missing.
  EXPECT_EQ(again.GetInt("Settings", "Missing", 7), 7);
  EXPECT_TRUE(again.GetPath("Recent File List", "File2").IsEmpty());
  EXPECT_TRUE(again.DeleteAll());
}

TEST(SettingsStoreTest, DeletingRemovesTheFileAndAnEmptyOrganizationFolder) {
  CSettingsStore first("KemUiTestOrg", "First");
  CSettingsStore second("KemUiTestOrg", "Second");
  ASSERT_TRUE(first.Create());
  ASSERT_TRUE(second.Create());
  fs::path folder = fs::path(first.GetFilePath()).parent_path();

  EXPECT_TRUE(first.DeleteAll());
  EXPECT_FALSE(fs::exists(first.GetFilePath()));
  EXPECT_TRUE(fs::exists(folder)) << "another application's settings are still there";

  // The second store held the last file in the folder, so this deletion takes the folder too.
  EXPECT_TRUE(second.DeleteAll());
  EXPECT_FALSE(fs::exists(folder));
}

TEST(SettingsStoreTest, AFileThatCannotBeReadIsReported) {
  CSettingsStore store("KemUiTest", "Unreadable");
  // A folder where the file should be: no user, not even root, can read it as a file.
  fs::create_directories(store.GetFilePath());
  CSettingsStore reader("KemUiTest", "Unreadable");
  // ReadFailed is asked only after a value has been requested; the value itself does not matter
  // here.
  reader.GetInt("Settings", "PreviewPages", 0);
  EXPECT_TRUE(reader.ReadFailed());
  reader.WriteInt("Settings", "PreviewPages", 1);
  EXPECT_FALSE(reader.Flush());
  fs::remove_all(store.GetFilePath());
}

}  // namespace
