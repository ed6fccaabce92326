#include "framework/core/input_view.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "support/file_error.h"
#include "support/temp_folder.h"

namespace {

std::string Bytes(const CInputView& view) { return std::string(view.Bytes()); }

std::string PathOf(const char* name) { return (std::filesystem::current_path() / name).string(); }

}  // namespace

TEST(CInputViewTest, ARegularFileIsMappedWhole) {
  TempFolder folder;
  const std::string bytes = "lg 1\r\n" + std::string(100000, 'x') + std::string("\0\x1a" "z", 3);
  folder.Write("in.txt", bytes);
  CFile file("in.txt", CFile::modeRead);
  CInputView view(file);
  file.Close();  // the view keeps what it needs
  EXPECT_TRUE(view.IsMapped());
  EXPECT_EQ(Bytes(view), bytes);
  EXPECT_FALSE(view.HasLostBytes());
  EXPECT_EQ(view.IntactLength(), bytes.size());
}

TEST(CInputViewTest, WhatCannotBeMappedIsRead) {
  TempFolder folder;
  folder.Write("empty.txt", "");
  CFile empty("empty.txt", CFile::modeRead);
  CInputView nothing(empty);
  EXPECT_FALSE(nothing.IsMapped());
  EXPECT_EQ(Bytes(nothing), "");
  EXPECT_EQ(nothing.IntactLength(), 0u);

  // A /proc file says it is empty, yet holds bytes.
  CFile proc("/proc/self/status", CFile::modeRead);
  CInputView status(proc);
  EXPECT_FALSE(status.IsMapped());
  EXPECT_NE(Bytes(status).find("Name:"), std::string::npos);
}

TEST(CInputViewTest, APipeIsReadUpToTheEndOfText) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  // The writer is connected before the input is opened: a FIFO without one
  // reads as an empty input. A reading end held for a moment lets it connect.
  int holder = ::open("fifo", O_RDONLY | O_NONBLOCK);
  int writer = ::open("fifo", O_WRONLY);
  ASSERT_GE(writer, 0);
  CFile file("fifo", CFile::modeRead);
  ::close(holder);
  std::thread feeder([&] {
    // More would never come: the reading must stop at the 0x1A.
    const std::string bytes = std::string(200000, 'p') + "\x1a" "rest";
    ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  });
  CInputView view(file);
  feeder.join();
  ::close(writer);
  EXPECT_FALSE(view.IsMapped());
  EXPECT_EQ(Bytes(view).substr(0, 200001), std::string(200000, 'p') + "\x1a");
  EXPECT_FALSE(view.HasLostBytes());
}

TEST(CInputViewTest, AReadThatFailsPartWayKeepsWhatCameBefore) {
  TempFolder folder;
  // Reading this process's memory from address 0 fails with an I/O error.
  std::filesystem::create_symlink("/proc/self/mem", folder.Path() / "in.txt");
  CFile file("in.txt", CFile::modeRead);
  CInputView view(file);
  EXPECT_TRUE(view.HasLostBytes());
  EXPECT_EQ(view.IntactLength(), 0u);
  const CFileException e = FileErrorOf([&] { view.ThrowLost(); }, "the lost read should throw");
  EXPECT_EQ(e.m_strFileName, PathOf("in.txt"));
  EXPECT_EQ(e.m_cause, CFileException::hardIO);
}

TEST(CInputViewTest, AFileCutShortUnderTheMappingReadsAsZeroBytes) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  struct Case {
    std::size_t size, cut;
    bool pagesLost;  // whole pages went: seen without asking the file
    const char* why;
  } const cases[] = {
      {3 * page, page + 10, true, "cut by more than a page"},
      {page + 1000, page + 500, false, "cut within the last page"},
      {2 * page, 0, true, "cut to nothing"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    std::string bytes(c.size, 'b');
    for (std::size_t i = 0; i < bytes.size(); i += 7)
      bytes[i] = '\n';
    folder.Write("in.txt", bytes);
    CFile file("in.txt", CFile::modeRead);
    CInputView view(file);
    ASSERT_TRUE(view.IsMapped()) << c.why;
    ASSERT_EQ(::truncate("in.txt", static_cast<off_t>(c.cut)), 0);
    // Every byte can still be read: those cut away as zero bytes.
    const std::string seen = Bytes(view);
    EXPECT_EQ(seen.substr(0, c.cut), bytes.substr(0, c.cut)) << c.why;
    EXPECT_EQ(seen.substr(c.cut), std::string(c.size - c.cut, '\0')) << c.why;
    EXPECT_EQ(view.HasLostBytes(), c.pagesLost) << c.why;
    EXPECT_EQ(view.IntactLength(), c.cut) << c.why;
    try {
      view.ThrowLost();
      FAIL() << c.why;
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_strFileName, PathOf("in.txt")) << c.why;
      EXPECT_EQ(e.m_cause, CFileException::hardIO) << c.why;
    }
  }
}

TEST(CInputViewTest, OtherBusErrorsStillEndTheProcess) {
  TempFolder folder;
  folder.Write("in.txt", std::string(3 * 4096, 'q'));
  folder.Write("other.txt", std::string(3 * 4096, 'q'));
  CFile file("in.txt", CFile::modeRead);
  CInputView view(file);  // the guard is in place
  // Killed by SIGBUS; under a sanitizer, its report of the fault instead.
  EXPECT_DEATH(
      {
        // A mapping that is not a view's: its lost page ends the process as ever.
        const int fd = ::open("other.txt", O_RDONLY);
        auto* p = static_cast<volatile const char*>(::mmap(nullptr, 3 * 4096, PROT_READ, MAP_PRIVATE, fd, 0));
        if (::ftruncate(::open("other.txt", O_WRONLY), 0) != 0)
          std::_Exit(3);
        (void)p[2 * 4096];
        std::_Exit(0);
      },
      "");
}

namespace {

// Changes a file, as another program would, once a view holds it.
struct FileChange {
  const char* why;
  void (*change)(const char* name);
  bool counts;  // the view must say the file changed
};

void WriteAt(const char* name, off_t at, const std::string& bytes) {
  const int fd = ::open(name, O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Sets the file's modification time back to what it was before the change.
void RewriteKeepingTheTime(const char* name) {
  struct stat before {};
  ASSERT_EQ(::stat(name, &before), 0);
  WriteAt(name, 10, "X");
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, name, times, 0), 0);
}

const FileChange kFileChanges[] = {
    {"nothing happens", [](const char*) {}, false},
    {"a byte rewritten in place, the size kept", [](const char* name) { WriteAt(name, 10, "X"); }, true},
    {"rewritten in place with its old time set back", RewriteKeepingTheTime, true},
    {"cut short", [](const char* name) { ASSERT_EQ(::truncate(name, 100), 0); }, true},
    {"extended", [](const char* name) { WriteAt(name, 3 * 4096, "more"); }, true},
    {"cut to nothing and written again, as a shell's > does",
     [](const char* name) {
       const std::string other(3 * 4096, 'o');
       const int fd = ::open(name, O_WRONLY | O_TRUNC);
       ASSERT_GE(fd, 0);
       ASSERT_EQ(::write(fd, other.data(), other.size()), static_cast<ssize_t>(other.size()));
       ::close(fd);
     },
     true},
    {"a hole punched",
     [](const char* name) {
       const int fd = ::open(name, O_WRONLY);
       ASSERT_GE(fd, 0);
       EXPECT_EQ(::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 4096, 4096), 0);
       ::close(fd);
     },
     true},
    {"its mode changed", [](const char* name) { ASSERT_EQ(::chmod(name, 0600), 0); }, false},
    {"a second name linked to it", [](const char* name) { ASSERT_EQ(::link(name, "second"), 0); }, false},
    {"another file renamed over its name: the view keeps the one it took",
     [](const char* name) {
       std::ofstream("replacement") << std::string(3 * 4096, 'r');
       ASSERT_EQ(::rename("replacement", name), 0);
     },
     false},
};

}  // namespace

TEST(CInputViewTest, AChangeOfTheFileIsSeenWhateverItKeeps) {
  for (const FileChange& c : kFileChanges) {
    TempFolder folder;
    folder.Write("in.txt", std::string(3 * 4096, 'b'));
    CFile file("in.txt", CFile::modeRead);
    CInputView view(file);
    file.Close();
    ASSERT_TRUE(view.IsMapped()) << c.why;
    EXPECT_FALSE(view.HasChanged()) << c.why << ": before the change";
    c.change("in.txt");
    EXPECT_EQ(view.HasChanged(), c.counts) << c.why;
    if (c.counts) {
      try {
        view.ThrowIfChanged();
        ADD_FAILURE() << c.why << ": nothing thrown";
      } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::changedWhileRead) << c.why;
        EXPECT_EQ(e.m_strFileName, PathOf("in.txt")) << c.why;
      }
    } else {
      EXPECT_NO_THROW(view.ThrowIfChanged()) << c.why;
    }
  }
}

// Without /proc the system's watch cannot be set up: a change that moves the
// size is still seen (a rewrite that keeps size and time is not, as stated).
TEST(CInputViewTest, WithoutAWatchTheSizeStillTells) {
  const int status = [] {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
        std::_Exit(2);
      int nSeen = 0;
      for (void (*change)(const char*) :
           {+[](const char* name) { (void)::truncate(name, 100); },
            +[](const char* name) { std::ofstream(name, std::ios::app) << "more"; }}) {
        TempFolder folder;
        folder.Write("in.txt", std::string(3 * 4096, 'b'));
        CFile file("in.txt", CFile::modeRead);
        CInputView view(file);
        change("in.txt");
        nSeen += view.HasChanged() ? 1 : 0;
      }
      std::_Exit(nSeen == 2 ? 0 : 1);
    }
    int result = 0;
    ::waitpid(pid, &result, 0);
    return result;
  }();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
    GTEST_SKIP() << "a mount namespace of its own needs root";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(CInputViewTest, ACopyThatIsReadIsNotChangedByLaterWrites) {
  TempFolder folder;
  folder.Write("in.txt", "");  // an empty file is read, not mapped
  CFile file("in.txt", CFile::modeRead);
  CInputView view(file);
  ASSERT_FALSE(view.IsMapped());
  folder.Write("in.txt", "written after the reading");
  EXPECT_FALSE(view.HasChanged());
}

TEST(CInputViewTest, AnInputOverTheSizeLimitIsRefusedBeforeItIsTaken) {
  TempFolder folder;
  // A sparse file of 600 GB, over a limit of 512 GiB: refused before it is mapped.
  folder.Write("huge.txt", "");
  ASSERT_EQ(::truncate("huge.txt", off_t(600) << 30), 0);
  {
    CFile file("huge.txt", CFile::modeRead);
    const CFileException e = FileErrorOf([&] { CInputView view(file, std::uint64_t(1) << 39); },
                                           "an input over the limit was taken");
    EXPECT_EQ(e.m_cause, CFileException::tooLarge);
    EXPECT_EQ(e.m_strFileName, PathOf("huge.txt"));
  }
  // An input that is read: refused once the limit is reached, unless its
  // text ended before.
  struct Case {
    std::string bytes;
    bool refused;
    const char* why;
  } const cases[] = {
      {std::string(300000, 'p'), true, "a stream over the limit"},
      {std::string(1000, 'p') + "\x1a" + std::string(300000, 'p'), false, "its text ends before the limit"},
      {std::string(100000, 'p'), false, "under the limit"},
  };
  // The writer finds the reader gone when the reading stops early.
  struct IgnorePipe {
    void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
    ~IgnorePipe() { std::signal(SIGPIPE, previous); }
  } ignorePipe;
  for (const Case& c : cases) {
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    int holder = ::open("fifo", O_RDONLY | O_NONBLOCK);
    int writer = ::open("fifo", O_WRONLY);
    CFile file("fifo", CFile::modeRead);
    ::close(holder);
    std::thread feeder([&] {
      (void)::write(writer, c.bytes.data(), c.bytes.size());
      ::close(writer);
    });
    bool bRefused = false;
    try {
      CInputView view(file, 200000);
    } catch (const CFileException& e) {
      bRefused = e.m_cause == CFileException::tooLarge;
    }
    // A reader that stopped early is gone: the writer is not left waiting.
    file.Close();
    feeder.join();
    EXPECT_EQ(bRefused, c.refused) << c.why;
    ::unlink("fifo");
  }
}

namespace {

// What a handler of the program's own saw of SIGBUS.
std::atomic<int> g_nBusCalls{0};
std::atomic<bool> g_bBusBlocked{false};    // SIGBUS was blocked while it ran
std::atomic<bool> g_bMaskBlocked{false};   // SIGUSR1, of its sa_mask, was blocked
std::atomic<int> g_nBusCode{1};            // si_code it was given (SA_SIGINFO)

void NoteBlocked() {
  sigset_t now;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &now);
  g_bBusBlocked = sigismember(&now, SIGBUS) == 1;
  g_bMaskBlocked = sigismember(&now, SIGUSR1) == 1;
}
void PlainHandler(int) {
  ++g_nBusCalls;
  NoteBlocked();
}
void InfoHandler(int, siginfo_t* pInfo, void*) {
  ++g_nBusCalls;
  g_nBusCode = pInfo->si_code;
  NoteBlocked();
}

}  // namespace

// A SIGBUS that another process sends is none of the guard's: it takes the
// action the process had before the guard, as the system would have taken it.
TEST(CInputViewTest, ASentBusErrorKeepsTheActionThatWasThere) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the guard not yet in place
  struct Case {
    const char* why;
    void (*pfnHandler)(int);
    bool info;  // the handler takes SA_SIGINFO (InfoHandler)
    unsigned flags;
    int sends;
    // the process ends by SIGBUS, or else exits with the code:
    // calls * 100 + (SIGBUS blocked) * 10 + (SIGUSR1 blocked)
    bool killed;
    int code;
  } const cases[] = {
      {"ignored: stays ignored", SIG_IGN, false, 0, 2, false, 0},
      {"the default: ends the process", SIG_DFL, false, 0, 1, true, 0},
      {"a handler: runs with SIGBUS and its mask blocked", PlainHandler, false, 0, 1, false, 111},
      {"a handler taking the signal's information", nullptr, true, 0, 2, false, 211},
      {"SA_NODEFER: SIGBUS not blocked while it runs", PlainHandler, false, SA_NODEFER, 1, false, 101},
      {"SA_RESETHAND: the second signal takes the default action", PlainHandler, false, SA_RESETHAND, 2, true, 0},
  };
  for (const Case& c : cases) {
    auto run = [&] {
      struct sigaction action {};
      if (c.info)
        action.sa_sigaction = InfoHandler;
      else
        action.sa_handler = c.pfnHandler;
      action.sa_flags = static_cast<int>(c.flags | (c.info ? SA_SIGINFO : 0u));
      sigemptyset(&action.sa_mask);
      sigaddset(&action.sa_mask, SIGUSR1);
      ::sigaction(SIGBUS, &action, nullptr);
      TempFolder folder;
      folder.Write("in.txt", std::string(3 * 4096, 'q'));
      CFile file("in.txt", CFile::modeRead);
      CInputView view(file);  // the guard is in place
      if (!view.IsMapped())
        std::_Exit(99);
      for (int i = 0; i < c.sends; ++i)
        ::kill(::getpid(), SIGBUS);
      if (c.info && g_nBusCode.load() != SI_USER)
        std::_Exit(98);
      std::_Exit(g_nBusCalls * 100 + (g_bBusBlocked ? 10 : 0) + (g_bMaskBlocked ? 1 : 0));
    };
    if (c.killed)
      EXPECT_EXIT(run(), testing::KilledBySignal(SIGBUS), "") << c.why;
    else
      EXPECT_EXIT(run(), testing::ExitedWithCode(c.code), "") << c.why;
  }
}

// Views of one file share the system's watch on it: it stays while one of
// them watches, and a write before a view began is none of its changes.
TEST(CInputViewTest, ViewsOfOneFileEachSeeTheirOwnChanges) {
  TempFolder folder;
  folder.Write("in.txt", std::string(3 * 4096, 'b'));
  CFile file("in.txt", CFile::modeRead);
  std::optional<CInputView> first(std::in_place, file);
  RewriteKeepingTheTime("in.txt");
  CInputView second(file);
  EXPECT_TRUE(first->HasChanged());
  EXPECT_FALSE(second.HasChanged()) << "written before it began";
  first.reset();
  RewriteKeepingTheTime("in.txt");
  EXPECT_TRUE(second.HasChanged()) << "the watch went with the first view";
}

TEST(CInputViewTest, WhatTheWatchSawBeforeItStoppedStillCounts) {
  TempFolder folder;
  folder.Write("in.txt", std::string(3 * 4096, 'b'));
  CFile file("in.txt", CFile::modeRead);
  CInputView view(file);
  RewriteKeepingTheTime("in.txt");  // only the watch sees this
  view.StopWatching();
  EXPECT_TRUE(view.HasChanged());
}
