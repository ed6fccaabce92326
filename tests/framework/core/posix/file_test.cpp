#include "framework/core/file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "framework/core/posix/file_native.h"
#include "framework/core/stdio_file.h"
#include "framework/core/text_codec.h"
#include "support/file_bytes.h"
#include "support/file_error.h"
#include "support/lock_holder.h"
#include "support/syscall_fault.h"
#include "support/temp_folder.h"

namespace {

CFileException OpenError(const char* name, UINT flags) {
  CFile file;
  CFileException error(CFileException::none, 0, CString());
  EXPECT_FALSE(file.Open(name, flags, &error));
  return error;
}

// Replaces the file with "new\r\n"; returns the failure, or an exception
// with the cause none when it worked.
CFileException Replace(const char* name) {
  try {
    CFile file(name, CFile::modeCreate | CFile::modeWrite);
    Write(file, "new\r\n");
    file.Close();
  } catch (const CFileException& e) {
    return e;
  }
  return CFileException(CFileException::none, 0, CString());
}

// Runs the body in a child process (for what cannot be undone there, such as
// a system call made to fail) and returns its wait status; the body's result
// is the exit code.
int InChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0)
    _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Sets or clears the append-only flag of a folder; false where the file
// system or the rights do not allow it.
bool SetAppendOnly(const std::filesystem::path& path, bool bOn) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  bool bDone = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = bOn ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
  bDone = bDone && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0)
    ::close(fd);
  return bDone;
}

}  // namespace

TEST(CFileTest, ReplacementTakesEffectOnlyAtClose) {
  TempFolder folder;
  folder.Write("out.txt", "old contents");
  {
    CFile file("out.txt", CFile::modeCreate | CFile::modeWrite);
    Write(file, "new\r\n");
    EXPECT_EQ(folder.Read("out.txt"), "old contents");
    file.Close();
  }
  EXPECT_EQ(folder.Read("out.txt"), "new\r\n");
  EXPECT_TRUE(OtherFiles(folder, {"out.txt"}).empty());
}

// A large replacement is handed to the disk stretch by stretch as it is
// written; the file that takes the name still holds every byte in order.
TEST(CFileTest, ALargeReplacementArrivesWholeAndOnlyAtClose) {
  TempFolder folder;
  folder.Write("out.txt", "old contents");
  std::string bytes(40 * 1024 * 1024 + 13, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>('a' + (i * 7 + i / 4099) % 26);
  {
    CFile file("out.txt", CFile::modeCreate | CFile::modeWrite);
    constexpr std::size_t kPiece = 3 * 1024 * 1024 + 7;  // stretches end inside pieces
    for (std::size_t at = 0; at < bytes.size(); at += kPiece)
      file.Write(bytes.data() + at, std::min(kPiece, bytes.size() - at));
    EXPECT_EQ(folder.Read("out.txt"), "old contents");
    file.Close();
  }
  EXPECT_TRUE(folder.Read("out.txt") == bytes);
  EXPECT_TRUE(OtherFiles(folder, {"out.txt"}).empty());
}

TEST(CFileTest, UnfinishedReplacementLeavesTheOldFileAndNoTrace) {
  TempFolder folder;
  folder.Write("out.txt", "old contents");
  {
    CFile file("out.txt", CFile::modeCreate | CFile::modeWrite);
    Write(file, std::string(3 * 1024 * 1024, 'x'));
  }
  EXPECT_EQ(folder.Read("out.txt"), "old contents");
  EXPECT_TRUE(OtherFiles(folder, {"out.txt"}).empty());
}

TEST(CFileTest, OpenFailuresNameTheFileAsPassedWithTheirCause) {
  TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "dir");
  folder.Write("held.txt", "x");
  int holder = ::open("held.txt", O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  struct Case {
    const char* name;
    UINT flags;
    CFileException::Cause cause;
  } const cases[] = {
      {"missing.txt", CFile::modeRead, CFileException::fileNotFound},
      {"dir", CFile::modeRead, CFileException::accessDenied},
      {"held.txt", CFile::modeRead, CFileException::sharingViolation},
      {"dir", CFile::modeCreate | CFile::modeWrite, CFileException::accessDenied},
      {"no/such/out.txt", CFile::modeCreate | CFile::modeWrite, CFileException::fileNotFound},
  };
  for (const auto& c : cases) {
    CFileException error = OpenError(c.name, c.flags);
    EXPECT_EQ(error.m_cause, c.cause) << c.name;
    EXPECT_EQ(error.m_strFileName, c.name);
  }
  ::close(holder);
  EXPECT_TRUE(OtherFiles(folder, {"dir", "held.txt"}).empty());
}

TEST(CFileTest, ConstructorThrowsAndFullPathIsKept) {
  TempFolder folder;
  EXPECT_THROW(CStdioFile("missing.txt", CFile::modeRead), CFileException);
  folder.Write("in.txt", "x");
  CStdioFile file("in.txt", CFile::modeRead);
  EXPECT_EQ(std::string(file.GetFilePath().View()), (std::filesystem::current_path() / "in.txt").string());
}

TEST(CFileTest, ReadErrorCarriesTheFullPath) {
  TempFolder folder;
  // Reading this process's memory from address 0 fails with an I/O error.
  std::filesystem::create_symlink("/proc/self/mem", folder.Path() / "in.txt");
  CFile file("in.txt", CFile::modeRead);
  const CFileException e = FileErrorOf([&] { ReadToEnd(file); }, "the read should fail");
  EXPECT_EQ(e.m_strFileName, file.GetFilePath());
  EXPECT_EQ(e.m_cause, CFileException::hardIO);
}

TEST(CFileTest, ReplacementKeepsTheOldFilesModeOwnerAndGroup) {
  struct Case {
    const char* why;
    mode_t mode;
    mode_t kept;      // the new file's mode
    bool otherOwner;  // the old file belongs to "nobody" (root only)
  } const cases[] = {
      {"a private file stays private", 0600, 0600, false},
      {"group-readable", 0640, 0640, false},
      {"executable", 0755, 0755, false},
      {"read-only, replaced by root as root may write it", 0444, 0444, false},
      {"another user's file keeps its owner and group", 0640, 0640, true},
      {"set-user-ID is dropped, as a write drops it", 04755, 0755, false},
      {"set-group-ID is dropped, as a write drops it", 02755, 0755, false},
      {"both, on another user's file", 06750, 0750, true},
  };
  for (const Case& c : cases) {
    if ((c.mode == 0444 || c.otherOwner) && geteuid() != 0)
      continue;  // as another user the old file could not be written
    TempFolder folder;
    folder.Write("out.txt", "old");
    ASSERT_EQ(::chmod("out.txt", c.mode), 0);
    if (c.otherOwner) {
      ASSERT_EQ(::chown("out.txt", 65534, 65534), 0);
    }
    struct stat before;
    ASSERT_EQ(::stat("out.txt", &before), 0);
    EXPECT_EQ(Replace("out.txt").m_cause, CFileException::none) << c.why;
    struct stat after;
    ASSERT_EQ(::stat("out.txt", &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << c.why << ": replaced, not rewritten";
    EXPECT_EQ(after.st_mode & 07777, c.kept) << c.why;
    EXPECT_EQ(after.st_uid, before.st_uid) << c.why;
    EXPECT_EQ(after.st_gid, before.st_gid) << c.why;
    EXPECT_EQ(folder.Read("out.txt"), "new\r\n") << c.why;
    EXPECT_TRUE(OtherFiles(folder, {"out.txt"}).empty()) << c.why;
  }
}

TEST(CFileTest, ANewFileTakesTheUmask) {
  TempFolder folder;
  mode_t old = ::umask(027);
  CFileException error = Replace("out.txt");
  ::umask(old);
  EXPECT_EQ(error.m_cause, CFileException::none);
  struct stat st;
  ASSERT_EQ(::stat("out.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(CFileTest, SymbolicLinksAreFollowedToTheFileTheyName) {
  namespace fs = std::filesystem;
  struct Case {
    const char* why;
    std::function<void()> setUp;
    CFileException::Cause cause;
    const char* replaced;  // the file that must hold the new text; nullptr when the open fails
  };
  const Case cases[] = {
      {"a link into another folder",
       [] {
         fs::create_directory("real");
         std::ofstream("real/target.txt") << "old";
         fs::create_symlink("real/target.txt", "out.txt");
       },
       CFileException::none, "real/target.txt"},
      {"a chain of links, one absolute",
       [] {
         fs::create_directory("real");
         std::ofstream("real/target.txt") << "old";
         fs::create_symlink(fs::current_path() / "real/target.txt", "real/second");
         fs::create_symlink("real/second", "out.txt");
       },
       CFileException::none, "real/target.txt"},
      {"a link to a missing file creates it",
       [] {
         fs::create_directory("real");
         fs::create_symlink("real/new.txt", "out.txt");
       },
       CFileException::none, "real/new.txt"},
      {"a link into a missing folder", [] { fs::create_symlink("nowhere/new.txt", "out.txt"); },
       CFileException::fileNotFound, nullptr},
      {"a loop of links",
       [] {
         fs::create_symlink("b", "out.txt");
         fs::create_symlink("out.txt", "b");
       },
       CFileException::badPath, nullptr},
      {"a link to a folder",
       [] {
         fs::create_directory("real");
         fs::create_symlink("real", "out.txt");
       },
       CFileException::accessDenied, nullptr},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    c.setUp();
    const fs::path link = fs::read_symlink("out.txt");
    EXPECT_EQ(Replace("out.txt").m_cause, c.cause) << c.why;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("out.txt"))) << c.why << ": the link stays";
    EXPECT_EQ(fs::read_symlink("out.txt"), link) << c.why;
    if (c.replaced) {
      EXPECT_EQ(folder.Read(c.replaced), "new\r\n") << c.why;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
      EXPECT_NE(entry.path().filename().string()[0], '.') << c.why << ": left " << entry.path();
  }
}

TEST(CFileTest, ALinkPlantedByAnotherUserInASharedStickyFolderIsNotFollowed) {
  if (geteuid() != 0)
    GTEST_SKIP() << "giving a link another owner needs root";
  namespace fs = std::filesystem;
  TempFolder victim;
  victim.Write("precious.txt", "precious");
  TempFolder shared;  // the current folder from here on
  fs::permissions(shared.Path(), fs::perms::all | fs::perms::sticky_bit);
  fs::create_symlink(victim.Path() / "precious.txt", "planted");
  ASSERT_EQ(::lchown("planted", 65534, 65534), 0);
  CFileException error = Replace("planted");
  EXPECT_EQ(error.m_cause, CFileException::accessDenied);
  EXPECT_EQ(error.m_nOsError, EPERM);
  EXPECT_EQ(victim.Read("precious.txt"), "precious");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status("planted")));
  EXPECT_TRUE(OtherFiles(shared, {"planted"}).empty());

  // The folder's owner's own link is followed, as the system follows it.
  fs::create_symlink(victim.Path() / "precious.txt", "own");
  EXPECT_EQ(Replace("own").m_cause, CFileException::none);
  EXPECT_EQ(victim.Read("precious.txt"), "new\r\n");
}

TEST(CFileTest, AnythingButARegularFileInThePlaceIsNamedAndNeverOpened) {
  namespace fs = std::filesystem;
  struct Case {
    const char* why;
    std::function<void()> setUp;
  };
  const Case cases[] = {
      {"a FIFO (opening it for writing would wait for a reader)", [] { ASSERT_EQ(::mkfifo("out.txt", 0666), 0); }},
      {"a socket",
       [] {
         int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strcpy(address.sun_path, "out.txt");
         ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(s);
       }},
      {"a link to a device", [] { fs::create_symlink("/dev/null", "out.txt"); }},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    c.setUp();
    CFileException error = Replace("out.txt");
    EXPECT_EQ(error.m_cause, CFileException::invalidFile) << c.why;
    EXPECT_EQ(error.GetErrorMessage(), CString("out.txt: ") + TextFromUtf8("通常のファイルではありません")) << c.why;
    EXPECT_TRUE(OtherFiles(folder, {"out.txt"}).empty()) << c.why;
  }
}

TEST(CFileTest, AnAppendOnlyFolderGetsANewFileButNoReplacement) {
  TempFolder folder;
  if (!SetAppendOnly(folder.Path(), true))
    GTEST_SKIP() << "the append-only flag cannot be set here (needs root and a file system that has it)";
  struct Clear {
    const TempFolder& folder;
    ~Clear() { SetAppendOnly(folder.Path(), false); }
  } clear{folder};
  // A name that is free is linked in at once.
  EXPECT_EQ(Replace("new.txt").m_cause, CFileException::none);
  EXPECT_EQ(folder.Read("new.txt"), "new\r\n");
  // An old file cannot be renamed over: refused before anything is named,
  // since a name left behind could not be removed.
  CFileException error = Replace("new.txt");
  EXPECT_EQ(error.m_nOsError, EPERM);
  EXPECT_EQ(folder.Read("new.txt"), "new\r\n");
  // Without unnamed files even a free name is refused: the temporary name
  // could not be renamed away.
  int status = InChild([] {
    if (!FailUnnamedFiles())
      return 2;
    return Replace("other.txt").m_nOsError == EPERM ? 0 : 1;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(OtherFiles(folder, {"new.txt"}), std::vector<std::string>{});
}

// The new file is flushed, then named, then its folder is flushed; a failed
// flush of the file keeps the old one, and a failed flush of the folder (the
// new file already in place) says so with a cause of its own.
TEST(CFileTest, FlushesComeInOrderAndAFailureSaysWhetherTheNewFileIsInPlace) {
  struct Case {
    const char* why;
    bool oldFile;    // out.txt exists before
    bool failFile;   // the file's flush fails, else the folder's
    std::vector<std::string> calls;  // the calls from the first flush on
    CFileException::Cause cause;
    const char* left;  // out.txt afterwards
  } const cases[] = {
      {"the file's flush fails: nothing is named", true, true, {"fsync(file) failed"}, CFileException::hardIO, "old"},
      {"the folder's flush fails after the rename", true, false,
       {"fsync(file)", "check", "linkat", "renameat", "fsync(folder) failed"}, CFileException::folderNotFlushed,
       "new\r\n"},
      {"the folder's flush fails after a new name was linked in", false, false,
       {"fsync(file)", "check", "linkat", "fsync(folder) failed"}, CFileException::folderNotFlushed, "new\r\n"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    if (c.oldFile)
      folder.Write("out.txt", "old");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    int status = InChild([&] {
      ::close(pipeFds[0]);
      SyscallWatch watch({SYS_fsync, SYS_linkat, SYS_renameat}, [&](const WatchedCall& call) {
        return call.nNumber == SYS_fsync && call.bFolder != c.failFile ? EIO : 0;
      });
      if (!watch.IsWatching())
        return 2;
      CFileException error(CFileException::none, 0, CString());
      try {
        CFile file("out.txt", CFile::modeCreate | CFile::modeWrite);
        Write(file, "new\r\n");
        file.Close([&] { watch.Mark("check"); });
      } catch (const CFileException& e) {
        error = e;
      }
      std::vector<std::string> calls = watch.Calls();
      calls.erase(calls.begin(), std::find_if(calls.begin(), calls.end(),
                                              [](const std::string& call) { return call.rfind("fsync", 0) == 0; }));
      std::string report;
      for (const std::string& call : calls)
        report += call + ";";
      report += std::to_string(error.m_cause) + ";" + std::to_string(error.m_nOsError);
      return ::write(pipeFds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 3;
    });
    ::close(pipeFds[1]);
    std::string report(4096, '\0');
    report.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(pipeFds[0], report.data(), report.size()))));
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.why << ": " << status;
    std::string expected;
    for (const std::string& call : c.calls)
      expected += call + ";";
    expected += std::to_string(c.cause) + ";" + std::to_string(EIO);
    EXPECT_EQ(report, expected) << c.why;
    EXPECT_EQ(folder.Read("out.txt"), c.left) << c.why;
    EXPECT_TRUE(OtherFiles(folder, {"out.txt"}).empty()) << c.why;
  }
}

// What the check before naming throws passes on, and the old file stays.
TEST(CFileTest, TheCheckBeforeNamingCanKeepTheOldFile) {
  TempFolder folder;
  folder.Write("out.txt", "old");
  struct Refused {};
  {
    CFile file("out.txt", CFile::modeCreate | CFile::modeWrite);
    Write(file, "new\r\n");
    EXPECT_THROW(file.Close([] { throw Refused(); }), Refused);
    EXPECT_EQ(file.GetNative().m_hFile, -1);
  }
  EXPECT_EQ(folder.Read("out.txt"), "old");
  EXPECT_TRUE(OtherFiles(folder, {"out.txt"}).empty());
}

TEST(CFileTest, WithoutUnnamedFilesATemporaryNameIsUsedAndASignalRemovesIt) {
  TempFolder folder;
  folder.Write("out.txt", "old");
  ASSERT_EQ(::chmod("out.txt", 0640), 0);
  // A replacement through a temporary name, then one that a signal ends half way.
  int status = InChild([&] {
    if (!FailUnnamedFiles())
      return 2;
    {
      CFile file("out.txt", CFile::modeCreate | CFile::modeWrite);
      Write(file, "new\r\n");
      // The temporary name exists while the file is written, and carries its number.
      const std::vector<std::string> temp = OtherFiles(folder, {"out.txt"});
      struct stat st {};
      if (temp.size() != 1 || ::fstat(file.GetNative().m_hFile, &st) != 0 ||
          temp[0].rfind(".out.txt.kem-" + std::to_string(st.st_ino) + "-", 0) != 0 ||
          temp[0].size() != std::string(".out.txt.kem-" + std::to_string(st.st_ino) + "-Ab12Cd").size())
        return 3;
      file.Close();
    }
    if (!OtherFiles(folder, {"out.txt"}).empty())
      return 4;
    // The signals' actions are the default again once no replacement is open.
    struct sigaction action {};
    if (::sigaction(SIGTERM, nullptr, &action) != 0 || action.sa_handler != SIG_DFL)
      return 6;
    CFile file("out.txt", CFile::modeCreate | CFile::modeWrite);
    Write(file, std::string(1 << 20, 'x'));
    ::raise(SIGTERM);
    return 5;
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(folder.Read("out.txt"), "new\r\n");
  struct stat st;
  ASSERT_EQ(::stat("out.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_TRUE(OtherFiles(folder, {"out.txt"}).empty());
}

namespace {

// Writes a file and gives it the temporary name of a replacement of target
// that carries its own number (nOffset added to it), as a killed
// replacement leaves it; returns the name.
std::string LeftByAKilledReplacement(const std::string& target, ino_t nOffset = 0, const char* letters = "Ab12Cd") {
  std::ofstream("left.tmp") << "the complete output of a killed run";
  struct stat st {};
  ::stat("left.tmp", &st);
  const std::string name = "." + target + ".kem-" + std::to_string(st.st_ino + nOffset) + "-" + letters;
  std::filesystem::rename("left.tmp", name);
  return name;
}

}  // namespace

// A replacement removes a file left by a killed replacement of the same name,
// proved by the number in its name, and nothing else, whatever its name.
TEST(CFileTest, OnlyFilesThatAKilledReplacementLeftAreRemoved) {
  namespace fs = std::filesystem;
  struct Case {
    const char* why;
    // Makes the file beside the target; returns its name (in "real/" when
    // the replaced name is a link into it).
    std::function<std::string()> setUp;
    bool removed;
    bool throughLink = false;  // out.txt is a link to real/report.doc
  };
  std::unique_ptr<LockHolder> holder;
  const Case cases[] = {
      {"left by a killed run", [] { return LeftByAKilledReplacement("out.txt"); }, true},
      {"held locked by a live run (another process)",
       [&] {
         std::string name = LeftByAKilledReplacement("out.txt");
         holder = std::make_unique<LockHolder>(name);
         return name;
       },
       false},
      {"a number in the name that is not the file's own", [] { return LeftByAKilledReplacement("out.txt", 1); },
       false},
      {"the name a copying program gives its temporary file",
       [] { return std::ofstream(".out.txt.Ab12Cd") << "being copied", std::string(".out.txt.Ab12Cd"); }, false},
      {"a backup a person named",
       [] { return std::ofstream(".out.txt.backup") << "precious", std::string(".out.txt.backup"); }, false},
      {"another file's leftover", [] { return LeftByAKilledReplacement("other.txt"); }, false},
      {"more than six letters after the number",
       [] { return LeftByAKilledReplacement("out.txt", 0, "Ab12Cd7"); }, false},
      {"a link under such a name",
       [] {
         std::string name = LeftByAKilledReplacement("out.txt");
         fs::rename(name, "target.tmp");
         fs::create_symlink("target.tmp", name);
         return name;
       },
       false},
      {"another user's leftover",
       [] {
         if (geteuid() != 0)
           return std::string();
         std::string name = LeftByAKilledReplacement("out.txt");
         EXPECT_EQ(::chown(name.c_str(), 65534, 65534), 0);
         return name;
       },
       false},
      {"through a link: a draft beside the file it leads to",
       [] { return std::ofstream("real/.report.doc.draft1") << "draft", std::string("real/.report.doc.draft1"); },
       false, true},
      {"through a link: a killed run's file beside the file it leads to",
       [] {
         fs::current_path("real");
         std::string name = LeftByAKilledReplacement("report.doc");
         fs::current_path("..");
         return "real/" + name;
       },
       true, true},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    fs::create_directory("real");
    folder.Write("real/report.doc", "old");
    if (c.throughLink)
      fs::create_symlink("real/report.doc", "out.txt");
    else
      folder.Write("out.txt", "old");
    const std::string name = c.setUp();
    if (name.empty())
      continue;  // cannot be set up here
    EXPECT_EQ(Replace("out.txt").m_cause, CFileException::none) << c.why;
    holder.reset();
    EXPECT_EQ(fs::exists(fs::symlink_status(name)), !c.removed) << c.why;
    EXPECT_EQ(folder.Read(c.throughLink ? "real/report.doc" : "out.txt"), "new\r\n") << c.why;
  }
}

// A lock that another process holds on a file opened for reading is waited
// for as long as the opener allows, and no longer.
// Another program that holds the file locked: flock(1), holding the lock
// itself while it runs a command that waits, both ended at the end.
class OtherProgramsLock {
public:
  explicit OtherProgramsLock(const std::string& path) {
    m_pid = fork();
    if (m_pid == 0) {
      setpgid(0, 0);
      execlp("flock", "flock", "--close", "--exclusive", path.c_str(), "sleep", "600", static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(m_pid, m_pid);
    // Held once this process can no longer take it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    for (int i = 0; i < 10000 && ::flock(fd, LOCK_EX | LOCK_NB) == 0; ++i) {
      ::flock(fd, LOCK_UN);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
  }
  ~OtherProgramsLock() {
    kill(-m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  OtherProgramsLock(const OtherProgramsLock&) = delete;
  OtherProgramsLock& operator=(const OtherProgramsLock&) = delete;

private:
  pid_t m_pid = -1;  // flock(1), the leader of its process group
};

TEST(CFileTest, ALockHeldByAnotherProcessIsWaitedFor) {
  TempFolder folder;
  folder.Write("in.txt", "text");
  {
    OtherProgramsLock holder((folder.Path() / "in.txt").string());
    CFileException error = OpenError("in.txt", CFile::modeRead);
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation) << "no wait asked: fails at once";
    CFile file;
    EXPECT_FALSE(file.Open("in.txt", CFile::modeRead, &error, std::chrono::milliseconds(200)));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation) << "held for longer than the wait";
  }
  {
    // A process of this very program (a fork of the test) holds it.
    LockHolder holder(folder.Path() / "in.txt");
    CFileException error = OpenError("in.txt", CFile::modeRead);
    EXPECT_EQ(error.m_cause, CFileException::heldByThisProgram);
  }
  // Let go while the opener waits: once the file is open here (it waits for
  // the lock only then), the other process lets go.
  LockHolder holder(folder.Path() / "in.txt");
  std::thread releaser([&] {
    const std::string path = (folder.Path() / "in.txt").string();
    for (bool bOpen = false; !bOpen;) {
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec))
        bOpen = bOpen || std::filesystem::read_symlink(entry.path(), ec).string() == path;
    }
    holder.Release();
  });
  CFile file;
  CFileException error(CFileException::none, 0, CString());
  const bool bOpened = file.Open("in.txt", CFile::modeRead, &error, std::chrono::minutes(1));
  releaser.join();
  ASSERT_TRUE(bOpened) << error.m_cause;
  EXPECT_EQ(ReadToEnd(file), "text");
}

TEST(CFileTest, AFifoIsReadAsItIsAndNeverWaitedFor) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo("in.txt", 0666), 0);
  {
    // No writer: the open does not wait, and the input is empty.
    CFile file("in.txt", CFile::modeRead);
    EXPECT_EQ(ReadToEnd(file), "");
  }
  // A writer that delivers slowly: every byte arrives.
  int writer = ::open("in.txt", O_RDWR);
  ASSERT_GE(writer, 0);
  CFile file("in.txt", CFile::modeRead);
  std::thread slow([writer] {
    for (const char* part : {"first\r\n", "sec", "ond\r\n", "last"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      ASSERT_GT(::write(writer, part, std::strlen(part)), 0);
    }
    ::close(writer);
  });
  std::string bytes = ReadToEnd(file);
  slow.join();
  EXPECT_EQ(bytes, "first\r\nsecond\r\nlast");
}
