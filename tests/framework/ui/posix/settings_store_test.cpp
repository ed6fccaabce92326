/*
 * Drives CSettingsStore against real files, folders, links and locks, and checks both what it
 * reports and what is left on the disk. A store takes its path from the environment, keeps changes
 * in memory and brings them to the file in Update, where a refusal shows as false with GetProblem
 * and GetProblemPath telling why and where. ScopedEnv moves the home for tests about paths; the
 * others work in the settings folder of the current environment, under names of their own, and
 * clean up at their end. Rows that need root are left out for other users and reported as skipped
 * after the rest has run.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/settings_store.h"
#include "support/lock_holder.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A user id that is not the one running the tests (when that is root).
constexpr uid_t kNobody = 65534;

// Gives the bytes without any translation. A file that cannot be opened gives an empty string,
// just like an empty file, so a check that a file is gone has to use fs::exists.
std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
  // The environment belongs to the whole process, so two objects for the same variable must be
  // destroyed in the reverse order of their making, as scopes do, or the wrong value is left
  // behind.
  ScopedEnv(const char* pszName, const char* pszValue) : m_name(pszName) {
    // Copied before the variable is changed, since the pointer from getenv may not hold the old
    // text after setenv or unsetenv.
    if (const char* pszOld = getenv(pszName))
      m_old = pszOld;
    // nullptr removes the variable, while "" leaves it set but empty; the path rules are tested
    // with both.
    if (pszValue)
      setenv(pszName, pszValue, 1);
    else
      unsetenv(pszName);
  }
  ~ScopedEnv() {
    // An old value that was empty is set again as empty and not removed, because m_old tells an
    // empty value from none.
    if (m_old)
      setenv(m_name.c_str(), m_old->c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }

private:
  std::string m_name;                // the variable
  std::optional<std::string> m_old;  // its value before; none when it was unset
};

// The settings file under the home the password database gives this user;
// empty when that is no home.
std::string PasswdSettingsFile() {
  // Looks up the effective user and does not read HOME, so the answer is the same whatever a test
  // has set. The entry lies in storage that a later lookup may overwrite, hence the copy into a
  // string before returning.
  const passwd* pEntry = getpwuid(geteuid());
  // relative_path() is the path without its root, so a home of "/" gives an empty one and counts
  // as none. A user without an entry, or with a folder that does not exist, ends here too.
  if (!pEntry || !fs::is_directory(pEntry->pw_dir) || fs::path(pEntry->pw_dir).relative_path().empty())
    return {};
  return std::string(pEntry->pw_dir) + "/.config/Org/App.ini";
}

// The order the rows pin down: an absolute XDG_CONFIG_HOME wins whatever HOME is, then HOME, then
// the password database. The database is asked only when HOME is unset or empty; a HOME that is
// set but unusable gives no path at all.
TEST(SettingsStoreTest, FileFollowsTheXdgRuleAndNeverTheRoot) {
  TempFolder home;
  const std::string inHome = home.Path().string() + "/.config/Org/App.ini";
  const std::string passwd = PasswdSettingsFile();
  // This folder is not made, and neither is cfg below. For HOME that means no path, whereas a
  // missing XDG_CONFIG_HOME still gives one.
  const std::string missing = (home.Path() / "gone").string();
  const std::string cfg = (home.Path() / "cfg").string();
  // The rows hold pointers into these strings, so the strings must be made before the table and
  // outlive it.
  const std::string cfgSlash = cfg + "/";
  struct {
    const char* config;
    const char* home;
    std::string expected;
    const char* why;
  } cases[] = {
      {cfg.c_str(), "/", cfg + "/Org/App.ini", "XDG_CONFIG_HOME when absolute"},
      {cfgSlash.c_str(), nullptr, cfg + "/Org/App.ini", "... with a slash at its end"},
      {"relative", home.Path().c_str(), inHome, "a relative one is ignored"},
      {"", home.Path().c_str(), inHome, "empty is unset"},
      {nullptr, home.Path().c_str(), inHome, "unset: ~/.config"},
      {nullptr, nullptr, passwd, "no HOME: the home the password database gives"},
      {nullptr, "", passwd, "an empty HOME is unset"},
      {nullptr, "/", "", "the root folder is no home"},
      {nullptr, "//", "", "... however spelt"},
      {nullptr, "relative", "", "a relative HOME is no home"},
      {nullptr, missing.c_str(), "", "a home that does not exist is none"},
  };
  for (const auto& c : cases) {
    // Both variables are put back at the end of the row, so the next one does not start from this
    // row's values.
    ScopedEnv config("XDG_CONFIG_HOME", c.config);
    ScopedEnv homeVariable("HOME", c.home);
    EXPECT_EQ(CSettingsStore::FilePathFor("Org", "App"), c.expected) << c.why;
  }
}

// Settings live only in folders of the user's own: a folder of another user
// ("nobody"'s, when the tests run as root; root's, for any other user) is no
// place for them, and nothing is made in it. HOME is a fresh folder of the
// user's own in every case.
TEST(SettingsStoreTest, NothingIsMadeInAnotherUsersFolder) {
  // Only root can give a folder away. Any other user gets the check against a foreign folder from
  // the /usr row, which for root turns into a plain case with XDG_CONFIG_HOME unset and is
  // expected to work.
  const bool bRoot = geteuid() == 0;
  struct Case {
    const char* why;
    const char* made;    // a folder made in the home first; "" for none
    bool given;          // ... and given to another user (needs root)
    const char* config;  // XDG_CONFIG_HOME, relative to the home unless absolute; nullptr: unset
    // Whether the store has a path, can be created and can be updated; the three must agree.
    bool usable;
  };
  const Case cases[] = {
      {"a home of another user, without .config", ".", true, nullptr, false},
      {"the .config of another user", ".config", true, nullptr, false},
      {"the organization's folder of another user in the user's .config", ".config/Org", true, nullptr, false},
      {"XDG_CONFIG_HOME of another user", "theirs", true, "theirs", false},
      {"XDG_CONFIG_HOME missing, under a folder of another user", "theirs", true, "theirs/a/config", false},
      {"XDG_CONFIG_HOME missing, under a folder of root", "", false, bRoot ? nullptr : "/usr/kem-no-such-folder/config",
       bRoot},
      {"contrast: the user's own home, without .config", "", false, nullptr, true},
      {"contrast: XDG_CONFIG_HOME missing under the user's own folder", "", false, "a/config", true},
  };
  std::string skipped;
  for (const Case& c : cases) {
    TempFolder home;
    // "." names the home itself, so that row gives the whole home away, and "" leaves the home as
    // it is. For ".config/Org" both folders are made but only Org changes its owner, which leaves
    // .config with the user.
    fs::path made = home.Path() / c.made;
    fs::create_directories(made);
    // The chown is tried only by root, as && stops before it for others. A row whose folder could
    // not be given away is noted and passed over, since it would otherwise test a folder of the
    // user's own.
    if (c.given && !(bRoot && chown(made.c_str(), kNobody, kNobody) == 0)) {
      skipped += std::string(" \"") + c.why + "\"";
      continue;
    }
    // An absolute path is taken as it is, a relative one goes under this row's home:
    // "theirs/a/config" becomes <home>/theirs/a/config, of which only "theirs" exists.
    std::string config = !c.config ? "" : c.config[0] == '/' ? c.config : (home.Path() / c.config).string();
    ScopedEnv homeVariable("HOME", home.Path().c_str());
    ScopedEnv configVariable("XDG_CONFIG_HOME", c.config ? config.c_str() : nullptr);
    auto entries = [&] {
      std::vector<std::string> names;
      for (const auto& entry : fs::recursive_directory_iterator(home.Path()))
        names.push_back(entry.path().string());
      // A directory is listed in no fixed order; without sorting, two equal listings could differ.
      std::sort(names.begin(), names.end());
      return names;
    };
    // Taken after the row's own folder is made and before the store exists, so that anything the
    // constructor makes would show as well.
    const std::vector<std::string> before = entries();
    CSettingsStore store("Org", "App");
    EXPECT_EQ(store.GetFilePath().empty(), !c.usable) << c.why;
    EXPECT_EQ(bool(store.Create()), c.usable) << c.why;
    // A store without a place still accepts the change; the refusal comes with Update.
    store.WriteInt("Settings", "PreviewPages", 1);
    EXPECT_EQ(bool(store.Update(nullptr)), c.usable) << c.why;
    if (!c.usable) {
      EXPECT_EQ(store.GetProblem(), CSettingsStore::Problem::NoHome) << c.why;
      EXPECT_EQ(entries(), before) << c.why << ": nothing is made";
    }
  }
  // Skipping comes after the loop so that the rows that can run have run. A failure among them
  // still makes the test fail and not merely skipped.
  if (!skipped.empty())
    GTEST_SKIP() << "needs root to give a folder to another user:" << skipped;
}

TEST(SettingsStoreTest, DeletingTakesTheLockOrLeavesTheFile) {
  CSettingsStore store("KemUiTest", "DeleteLocked");
  // The file has to exist first, or a refused deletion would have nothing to leave in place.
  store.WriteInt("Settings", "PreviewPages", 1);
  ASSERT_TRUE(store.Update(nullptr));
  const std::string lock = store.GetFilePath() + ".lock";
  {
    // The lock is held until the end of this block; the same DeleteAll must succeed right after
    // it.
    LockHolder holder(lock);
    EXPECT_FALSE(store.DeleteAll()) << "another process holds the lock";
    EXPECT_EQ(store.GetProblem(), CSettingsStore::Problem::Locked);
    // The path reported is that of the lock and not of the settings file, as the lock is what
    // stands in the way.
    EXPECT_EQ(store.GetProblemPath(), lock);
    EXPECT_EQ(ReadWholeFile(store.GetFilePath()), "[Settings]\nPreviewPages=1\n");
  }
  EXPECT_TRUE(store.DeleteAll());
  EXPECT_FALSE(fs::exists(store.GetFilePath()));
  // Deleting takes the lock for itself, so its own lock file has to be gone afterwards too.
  EXPECT_FALSE(fs::exists(lock));
}

// With XDG_CONFIG_HOME unset and HOME at the root there is no path. Reading then gives the
// caller's default, here 7, and writing fails at Create and at Update with nothing made.
TEST(SettingsStoreTest, WithoutAHomeNothingIsReadOrWritten) {
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  ScopedEnv home("HOME", "/");
  CSettingsStore store("KemUiTest", "NoHome");
  EXPECT_EQ(store.GetFilePath(), "");
  EXPECT_FALSE(store.Create());
  EXPECT_EQ(store.GetProblem(), CSettingsStore::Problem::NoHome);
  EXPECT_EQ(store.GetInt("Settings", "PreviewPages", 7), 7);
  store.WriteInt("Settings", "PreviewPages", 1);
  EXPECT_FALSE(store.Update(nullptr));
  // Root would be able to make this folder, so the check says most when the tests run as root.
  EXPECT_FALSE(fs::exists("/.config/KemUiTest"));
}

TEST(SettingsStoreTest, KeepsValuesAndPathsExactly) {
  CSettingsStore store("KemUiTest", "Values");
  ASSERT_TRUE(store.Create());
  // A path is kept byte for byte, whether it is UTF-8 or Shift_JIS.
  CString strPath("/tmp/\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.txt");
  // The bytes 0x83 0x65 0x83 0x58 0x83 0x67 are no valid UTF-8, which makes the store write them
  // in the escaped form looked for below. The CString must carry them through without converting
  // them.
  CString strShiftJis("/tmp/\x83\x65\x83X\x83g.txt");
  store.WritePath("Recent File List", "File1", strPath);
  store.WritePath("Recent File List", "File2", strShiftJis);
  store.WriteInt("Settings", "PreviewPages", 2);
  ASSERT_TRUE(store.Update(nullptr));
  std::string text = ReadWholeFile(store.GetFilePath());
  EXPECT_NE(text.find("[Recent File List]\nFile1=/tmp/\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.txt\n"
                      "File2=@ByteArray(/tmp/\\x83\\x65\\x83X\\x83g.txt)\n"),
            std::string::npos)
      << "the section name plain, UTF-8 as it is, other bytes escaped:\n" << text;

  // A new store has nothing in memory, so its answers come from the file.
  CSettingsStore again("KemUiTest", "Values");
  EXPECT_EQ(again.GetPath("Recent File List", "File1"), strPath);
  EXPECT_EQ(again.GetPath("Recent File List", "File2"), strShiftJis);
  EXPECT_EQ(again.GetInt("Settings", "PreviewPages", 0), 2);
  EXPECT_EQ(again.GetInt("Settings", "Missing", 7), 7);
  EXPECT_TRUE(again.GetPath("Recent File List", "File3").IsEmpty());
  EXPECT_TRUE(again.DeleteAll());
}

// The organization's folder is shared by its applications: it may go only with the last settings
// file in it. Create alone, without a value written, must be enough for Second to keep the folder
// when First is deleted.
TEST(SettingsStoreTest, DeletingRemovesTheFileAndAnEmptyOrganizationFolder) {
  CSettingsStore first("KemUiTestOrg", "First");
  CSettingsStore second("KemUiTestOrg", "Second");
  ASSERT_TRUE(first.Create());
  ASSERT_TRUE(second.Create());
  fs::path folder = fs::path(first.GetFilePath()).parent_path();

  EXPECT_TRUE(first.DeleteAll());
  EXPECT_FALSE(fs::exists(first.GetFilePath()));
  EXPECT_TRUE(fs::exists(folder)) << "another application's settings are still there";

  EXPECT_TRUE(second.DeleteAll());
  EXPECT_FALSE(fs::exists(folder));
}

TEST(SettingsStoreTest, AFileThatCannotBeReadIsReported) {
  CSettingsStore store("KemUiTest", "Unreadable");
  // A folder where the file should be: no user, not even root, can read it as a file.
  fs::create_directories(store.GetFilePath());
  // A store made after the folder was put there, whose first read therefore meets it.
  CSettingsStore reader("KemUiTest", "Unreadable");
  // The number returned does not matter; the call is there to make the store read, and ReadFailed
  // tells how that went.
  reader.GetInt("Settings", "PreviewPages", 0);
  EXPECT_TRUE(reader.ReadFailed());
  reader.WriteInt("Settings", "PreviewPages", 1);
  // A file that could not be read must not be replaced, as whatever it holds would be lost.
  EXPECT_FALSE(reader.Update(nullptr));
  fs::remove_all(store.GetFilePath());
}

TEST(SettingsStoreTest, ChangesAreReadAtOnceAndReachTheFileWithTheUpdate) {
  CSettingsStore store("KemUiTest", "Changes");
  store.WritePath("Recent File List", "File1", CString("/a.txt"));
  store.WriteInt("Settings", "PreviewPages", 2);
  ASSERT_TRUE(store.Update(nullptr));
  // From here to the second Update the changes are in memory only: one replaces a value of the
  // file, one hides an entry the file still has, and one adds a key.
  store.WritePath("Recent File List", "File1", CString("/b.txt"));
  store.DeleteEntry("Settings", "PreviewPages");
  // Written as text to get the plus sign into the file, which WriteInt is not asked to do anywhere
  // here; GetInt must read "+7" as 7.
  store.WritePath("Settings", "Number", CString("+7"));
  EXPECT_EQ(store.GetPath("Recent File List", "File1"), CString("/b.txt")) << "the latest change counts";
  EXPECT_EQ(store.GetInt("Settings", "PreviewPages", 9), 9) << "deleted";
  EXPECT_EQ(store.GetInt("Settings", "Number", 0), 7) << "a number's text, with its sign";
  EXPECT_EQ(ReadWholeFile(store.GetFilePath()), "[Recent File List]\nFile1=/a.txt\n\n[Settings]\nPreviewPages=2\n")
      << "not in the file before the update";
  ASSERT_TRUE(store.Update(nullptr));
  // PreviewPages was the only entry of [Settings] and is gone, yet the section stays because
  // Number is in it now.
  EXPECT_EQ(ReadWholeFile(store.GetFilePath()), "[Recent File List]\nFile1=/b.txt\n\n[Settings]\nNumber=+7\n");
  CSettingsStore again("KemUiTest", "Changes");
  EXPECT_EQ(again.GetInt("Settings", "Number", 0), 7);
  EXPECT_TRUE(again.DeleteAll());
}

// Update has to apply its own changes to the file as it is at that moment. The second store read
// the file before A was written; if it wrote back what it had read then plus B=2, the line A=1
// would be lost.
TEST(SettingsStoreTest, WritesMergeWhatOtherRunsWroteMeanwhile) {
  CSettingsStore first("KemUiTest", "Merge");
  CSettingsStore second("KemUiTest", "Merge");
  first.GetInt("Settings", "A", 0);
  second.GetInt("Settings", "B", 0);  // both have read the file before either writes
  first.WriteInt("Settings", "A", 1);
  second.WriteInt("Settings", "B", 2);
  ASSERT_TRUE(first.Update(nullptr));
  ASSERT_TRUE(second.Update(nullptr));
  EXPECT_EQ(ReadWholeFile(second.GetFilePath()), "[Settings]\nA=1\nB=2\n");
  // Both stores name the same file, so one deletion cleans up for both.
  EXPECT_TRUE(second.DeleteAll());
}

// What a write does to the settings file set up in some way: whether it is
// written, why not, and what is left.
TEST(SettingsStoreTest, WritesOnlyTheUsersOwnRegularFileAndKeepsTheRest) {
  using Problem = CSettingsStore::Problem;
  // The two texts differ in one digit, the 1 that becomes the 3 written in the loop below.
  // Comparing whole files therefore shows any change to the note, the other section or the blank
  // line.
  const std::string kMine = "; my note\n[Other]\nkey = value ; why\n\n[Settings]\nPreviewPages=1\n";
  const std::string kWritten = "; my note\n[Other]\nkey = value ; why\n\n[Settings]\nPreviewPages=3\n";
  struct Case {
    const char* why;
    bool needsRoot;
    // Sets up the file at ini; what it returns lives until the checks are done.
    std::function<std::shared_ptr<void>(const fs::path& ini)> setUp;
    // The reason expected from GetProblem; None also means that Update must succeed.
    Problem problem;
    std::function<void(const fs::path& ini)> check;
  };
  auto write = [](const fs::path& path, const std::string& bytes, fs::perms mode = fs::perms(0644)) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the mode is set. The mode comes last because a user other than root could not
    // open a file of mode 0444 for writing.
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, mode);
  };
  const Case cases[] = {
      {"a file with comments and other sections: only the value changes, the mode stays", false,
       [&](const fs::path& ini) {
         // A mode other than the 0644 that write gives by default, so that a new file put in place
         // of the old one without its mode would be noticed.
         write(ini, kMine, fs::perms(0640));
         return nullptr;
       },
       Problem::None,
       [&](const fs::path& ini) {
         EXPECT_EQ(ReadWholeFile(ini), kWritten);
         EXPECT_EQ(fs::status(ini).permissions(), fs::perms(0640));
       }},
      {"a link to the user's own file elsewhere: the file is replaced, the link stays", false,
       [&](const fs::path& ini) {
         write(ini.parent_path() / "elsewhere.ini", kMine, fs::perms(0600));
         // The target is relative and so is looked up in the folder of the link, where
         // elsewhere.ini was just written.
         fs::create_symlink("elsewhere.ini", ini);
         return nullptr;
       },
       Problem::None,
       [&](const fs::path& ini) {
         EXPECT_TRUE(fs::is_symlink(ini));
         EXPECT_EQ(ReadWholeFile(ini.parent_path() / "elsewhere.ini"), kWritten);
         // fs::status follows the link, so this is the mode of the file it leads to.
         EXPECT_EQ(fs::status(ini).permissions(), fs::perms(0600));
       }},
      {"a read-only file of the user: replaced only by root, and it stays read-only", false,
       [&](const fs::path& ini) {
         write(ini, kMine, fs::perms(0444));
         return nullptr;
       },
       geteuid() == 0 ? Problem::None : Problem::NotWritten,
       [&](const fs::path& ini) {
         EXPECT_EQ(ReadWholeFile(ini), geteuid() == 0 ? kWritten : kMine);
         EXPECT_EQ(fs::status(ini).permissions(), fs::perms(0444));
       }},
      {"a file that did not parse completely is left as it was", false,
       [&](const fs::path& ini) {
         write(ini, "[Settings]\nPreviewPages=1\nfree text\n");
         return nullptr;
       },
       Problem::NotRead, [](const fs::path& ini) { EXPECT_EQ(ReadWholeFile(ini), "[Settings]\nPreviewPages=1\nfree text\n"); }},
      {"far too large to be settings", false,
       [&](const fs::path& ini) {
         // 2 << 20 is 2097152 semicolons, and the line end makes 2097153 bytes. Being one long
         // comment line, the text has nothing wrong in its form; its size is what must make the
         // store refuse it.
         write(ini, std::string(2 << 20, ';') + "\n");
         return nullptr;
       },
       Problem::NotRead, [](const fs::path& ini) { EXPECT_EQ(fs::file_size(ini), (2u << 20) + 1); }},
      {"a FIFO: neither read nor written, and nothing waits", false,
       [](const fs::path& ini) {
         // Opening a FIFO for reading normally waits until someone opens it for writing, and
         // nobody does here. A store that waited would run into the alarm set in the loop.
         mkfifo(ini.c_str(), 0600);
         return nullptr;
       },
       Problem::NotRead, [](const fs::path& ini) { EXPECT_TRUE(fs::is_fifo(ini)); }},
      {"a link to nowhere: no file is made at its end", false,
       [](const fs::path& ini) {
         fs::create_symlink("nowhere.ini", ini);
         return nullptr;
       },
       Problem::NotWritten, [](const fs::path& ini) { EXPECT_FALSE(fs::exists(ini.parent_path() / "nowhere.ini")); }},
      {"a link to another user's file", true,
       [&](const fs::path& ini) {
         write(ini.parent_path() / "theirs.ini", kMine);
         chown((ini.parent_path() / "theirs.ini").c_str(), kNobody, kNobody);
         fs::create_symlink("theirs.ini", ini);
         return nullptr;
       },
       Problem::NotWritten,
       [&](const fs::path& ini) {
         // stat follows the link, so the owner is that of theirs.ini. A replacement made by root
         // would belong to root and fail here even with the same bytes.
         struct stat st {};
         ASSERT_EQ(stat(ini.c_str(), &st), 0);
         EXPECT_EQ(st.st_uid, kNobody);
         EXPECT_EQ(ReadWholeFile(ini), kMine);
       }},
      {"a folder named like the lock", false,
       [&](const fs::path& ini) {
         write(ini, kMine);
         // A lock file cannot be made where a folder has its name, and the folder must not be
         // cleared away as if it were an old lock.
         fs::create_directory(ini.string() + ".lock");
         return nullptr;
       },
       Problem::Locked,
       [&](const fs::path& ini) {
         EXPECT_EQ(ReadWholeFile(ini), kMine);
         EXPECT_TRUE(fs::is_directory(ini.string() + ".lock"));
       }},
      {"the lock held by another process for longer than a wait", false,
       [&](const fs::path& ini) {
         write(ini, kMine);
         // The shared_ptr<void> still destroys a LockHolder properly, so the lock is held until
         // the loop resets guard.
         return std::make_shared<LockHolder>(ini.string() + ".lock");
       },
       Problem::Locked, [&](const fs::path& ini) { EXPECT_EQ(ReadWholeFile(ini), kMine); }},
      {"a lock file left behind, naming another host: taken, and removed after", false,
       [&](const fs::path& ini) {
         write(ini, kMine);
         write(ini.string() + ".lock", "4242\nkem\nanother-host\n");
         return nullptr;
       },
       Problem::None,
       [&](const fs::path& ini) {
         EXPECT_EQ(ReadWholeFile(ini), kWritten);
         EXPECT_FALSE(fs::exists(ini.string() + ".lock"));
       }},
  };
  std::string skipped;
  for (const Case& c : cases) {
    if (c.needsRoot && geteuid() != 0) {
      skipped += std::string(" \"") + c.why + "\"";
      continue;
    }
    // Made before the row is set up because the store itself tells where its file is.
    CSettingsStore store("KemUiTestRows", "Kem");
    fs::path ini = store.GetFilePath();
    // Starts the row from an empty folder, whatever a test run that broke off has left in it.
    fs::remove_all(ini.parent_path());
    fs::create_directories(ini.parent_path());
    std::shared_ptr<void> guard = c.setUp(ini);
    // SIGALRM ends the process by default, which turns an endless wait into a visible failure.
    // Rows that wait for a held lock have to finish within these seconds, and alarm(0) below calls
    // the signal off.
    alarm(30);  // a read or a lock that blocks ends the test program
    store.WriteInt("Settings", "PreviewPages", 3);
    EXPECT_EQ(store.Update(nullptr), c.problem == Problem::None) << c.why;
    alarm(0);
    EXPECT_EQ(store.GetProblem(), c.problem) << c.why;
    // The settings file is named even after a success, and for a link it is the link's own path
    // and not its target's. Only a lock problem names the lock.
    EXPECT_EQ(store.GetProblemPath(), c.problem == Problem::Locked ? ini.string() + ".lock" : ini.string()) << c.why;
    c.check(ini);
    // Lets go of what the row held once its check is done and before the folder is listed and
    // removed.
    guard.reset();
    std::vector<std::string> left;
    // rfind with position 0 matches only at the start of the name. Kem.ini and Kem.ini.lock do not
    // begin with a dot and are left out; a leftover such as .Kem followed by anything is caught.
    for (const auto& entry : fs::directory_iterator(ini.parent_path()))
      if (entry.path().filename().string().rfind(".Kem", 0) == 0)
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>()) << c.why << ": no temporary file is left";
    fs::remove_all(ini.parent_path());
  }
  if (!skipped.empty())
    GTEST_SKIP() << "needs root to own a file as another user:" << skipped;
}

}  // namespace
