// Failures set up for real around a run of kem: folders without rights,
// memory limits, unreadable inputs and settings, hostile inputs and odd
// arguments, and the table of hostile set-ups at the end (signals, links,
// FIFOs, append-only folders). Each case checks what the user sees, the exit
// code and every file afterwards.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/kem_settings.h"
#include "support/kem_process.h"
#include "support/lock_holder.h"
#include "support/latin1_locale.h"
#include "support/plain_model.h"
#include "support/syscall_fault.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kNoFile = "ファイルがありません";
constexpr auto& kOrganization = kSettingsOrganization;

std::size_t LineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// Runs kem in a folder that the run may enter and read but not change, with
// its settings in a folder of their own that stays writable. As root the run
// drops to "nobody", so that the rights apply to it.
KemRunResult RunInReadOnlyFolder(const TempFolder& folder, const TempFolder& config) {
  fs::permissions(config.Path(), fs::perms::all);
  fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  KemRunOptions options;
  options.unprivileged = true;
  options.configHome = config.Path().string();
  KemRunResult result = RunKemIn(folder.Path(), options);
  fs::permissions(folder.Path(), fs::perms::owner_all);
  return result;
}

}  // namespace

TEST(KemFailureTest, AnOutputInAFolderWithoutWriteRightsKeepsTheOldOne) {
  TempFolder folder;
  folder.Write("temp.txt", "lg 1\r\nx\r\n");
  folder.Write("jwc_temp.txt", "old output");
  TempFolder config;
  KemRunResult result = RunInReadOnlyFolder(folder, config);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.rfind("Kem: jwc_temp.txt: ", 0), 0u) << result.err;
  EXPECT_EQ(LineCount(result.err), 1u) << result.err;
  EXPECT_EQ(folder.Read("jwc_temp.txt"), "old output");
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"jwc_temp.txt", "temp.txt"}));
}

TEST(KemFailureTest, AFullDiskKeepsTheOldOutput) {
  TempFolder folder;
  // A file system of 64 KiB of its own: the input fits, its output does not.
  if (mount("tmpfs", folder.Path().c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
    GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
  struct Unmount {
    const fs::path& path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{folder.Path()};
  std::string input;
  while (input.size() < 36 * 1024)
    input += "lg " + std::to_string(input.size() % 11) + "\r\n0 0 10 10 20 20\r\n";
  folder.Write("temp.txt", input);
  folder.Write("jwc_temp.txt", "old output");
  KemRunOptions options;
  TempFolder config;  // the settings elsewhere: the small disk is for the output
  options.configHome = config.Path().string();
  KemRunResult result = RunKemIn(folder.Path(), options);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.rfind("Kem: " + (folder.Path() / "jwc_temp.txt").string() + ": ", 0), 0u) << result.err;
  EXPECT_EQ(LineCount(result.err), 1u) << result.err;
  EXPECT_EQ(folder.Read("jwc_temp.txt"), "old output");
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"jwc_temp.txt", "temp.txt"}));
}

TEST(KemFailureTest, MemoryRunningOutEndsTheRunWithoutOutput) {
  if (kAddressSanitizer)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
  constexpr rlim_t kLimit = 300u << 20;
  KemRunOptions limited;
  limited.addressSpaceLimit = kLimit;
  {
    // Under the same limit a small input converts: the limit is met while
    // reading and ordering, not while starting.
    TempFolder folder;
    folder.Write("temp.txt", "lg 1\r\nx\r\n");
    EXPECT_EQ(RunKemIn(folder.Path(), limited).exitCode, 0);
  }
  TempFolder folder;
  std::string input;
  // Enough groups that their records do not fit under the limit beside the
  // mapped input.
  for (int i = 0; i < 4000000; ++i)
    input += "lg " + std::to_string(i % 977) + "\r\n0 0 10 10 20 20\r\n";
  folder.Write("temp.txt", input);
  input.clear();
  input.shrink_to_fit();
  folder.Write("jwc_temp.txt", "old output");
  KemRunResult result = RunKemIn(folder.Path(), limited);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Kem: メモリが不足しています。\n");
  EXPECT_EQ(folder.Read("jwc_temp.txt"), "old output");
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{".config", "jwc_temp.txt", "temp.txt"}));
}

TEST(KemFailureTest, AnInputThatCannotBeReadGivesTheMessageAndAnOutput) {
  struct Case {
    const char* why;
    std::function<void(const TempFolder&)> setUp;
    bool fullPath;  // a read failure names the full path, an open failure the name
  };
  const Case cases[] = {
      {"no read rights",
       [](const TempFolder& f) {
         f.Write("temp.txt", "lg 1\r\nx\r\n");
         chmod((f.Path() / "temp.txt").c_str(), 0);
       },
       false},
      {"reading fails: this process's memory from address 0",
       [](const TempFolder& f) { fs::create_symlink("/proc/self/mem", f.Path() / "temp.txt"); }, true},
      {"a link to nowhere", [](const TempFolder& f) { fs::create_symlink("nowhere", f.Path() / "temp.txt"); }, false},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    c.setUp(folder);
    // Without rights the output goes nowhere either, so the folder stays writable.
    fs::permissions(folder.Path(), fs::perms::all);
    KemRunOptions options;
    options.unprivileged = true;
    TempFolder config;
    fs::permissions(config.Path(), fs::perms::all);
    options.configHome = config.Path().string();
    KemRunResult result = RunKemIn(folder.Path(), options);
    std::string name = c.fullPath ? (folder.Path() / "temp.txt").string() : "temp.txt";
    EXPECT_EQ(result.exitCode, 0) << c.why;
    EXPECT_EQ(result.err, "Kem: " + name + ": " + kNoFile + "\n") << c.why;
    EXPECT_EQ(folder.Read("jwc_temp.txt"), "hd\r\n") << c.why;
  }
}

TEST(KemFailureTest, ReadingThatFailsHalfWayKeepsTheGroupsInCommitOrder) {
  // The input is a terminal: kem reads what was typed, then the other end
  // goes away and the next read fails with an I/O error.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slaveName = ptsname(master);
  int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  // kem must not inherit the other end, or it would never close.
  ASSERT_EQ(fcntl(master, F_SETFD, FD_CLOEXEC), 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  cfmakeraw(&raw);  // the bytes as they are, no line editing
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  const std::string typed = "lg 2\r\nx 1\r\nlg 1\r\nx 2\r\nlg 3\r\nx 3\r\n";
  ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));

  TempFolder folder;
  fs::create_symlink(slaveName, folder.Path() / "temp.txt");
  KemProcess process = StartKem(folder.Path());
  // Once kem has taken every byte, the terminal's other end closes.
  int waiting = 1;
  for (int i = 0; i < 2000 && waiting > 0 && IsRunning(process); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(ioctl(slave, FIONREAD, &waiting), 0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  close(master);
  KemRunResult result = WaitForKem(process);
  close(slave);

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "Kem: " + (folder.Path() / "temp.txt").string() + ": " + kNoFile + "\n");
  // The groups committed before the failure, unordered; the one being
  // filled ("lg 3") is not among them.
  EXPECT_EQ(folder.Read("jwc_temp.txt"), "hd\r\nlg 2\r\nx 1\r\nlg 1\r\nx 2\r\nlg 2\r\n");
}

TEST(KemFailureTest, BrokenSettingsAreReportedOnceAndTheConversionRuns) {
  struct Case {
    const char* why;
    std::function<void(const fs::path& settingsFile)> setUp;
  };
  // A section header that never closes, then bytes of no text at all.
  const std::string garbage = std::string("[Recent File List\n\x89\x00\xff=\n", 23) + std::string(3000, '\x9c');
  const Case cases[] = {
      {"garbage", [&](const fs::path& file) { std::ofstream(file, std::ios::binary) << garbage; }},
      {"unreadable",
       [&](const fs::path& file) {
         std::ofstream(file) << "[Settings]\nPreviewPages=2\n";
         chmod(file.c_str(), 0);
       }},
      {"a folder in its place", [](const fs::path& file) { fs::create_directory(file); }},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write("temp.txt", "lg 2\r\nx 1\r\nlg 1\r\nx 2\r\n");
    fs::permissions(folder.Path(), fs::perms::all);
    TempFolder config;
    fs::permissions(config.Path(), fs::perms::all);
    fs::path dir = config.Path() / kOrganization;
    fs::create_directory(dir);
    fs::permissions(dir, fs::perms::all);
    fs::path file = dir / "Kem.ini";
    c.setUp(file);
    std::string before = fs::is_regular_file(file) ? ReadWholeFile(file) : std::string();

    KemRunOptions options;
    options.unprivileged = true;
    options.configHome = config.Path().string();
    KemRunResult result = RunKemIn(folder.Path(), options);
    EXPECT_EQ(result.exitCode, 0) << c.why;
    EXPECT_EQ(folder.Read("jwc_temp.txt"), "hd\r\nlg 1\r\nx 2\r\nlg 2\r\nx 1\r\nlg 2\r\n") << c.why;
    EXPECT_EQ(LineCount(result.err), 1u) << c.why << ": " << result.err;
    EXPECT_EQ(result.err.rfind("Kem: " + file.string() + ": 設定を", 0), 0u) << c.why << ": " << result.err;
    // The file the user may still want is left as it was.
    if (fs::is_regular_file(file)) {
      chmod(file.c_str(), 0600);
      EXPECT_EQ(ReadWholeFile(file), before) << c.why;
    }
  }
}

TEST(KemFailureTest, HostileInputsConvertAsTheModelDoes) {
  struct Case {
    const char* why;
    std::function<std::string()> make;
  };
  const Case cases[] = {
      {"a 100 MB line", [] { return "lg 1\r\n" + std::string(100u << 20, 'x') + "\r\nlg 2\r\ny\r\n"; }},
      {"only CR bytes", [] { return std::string(1u << 20, '\r'); }},
      {"only 0x1A bytes", [] { return std::string(4096, '\x1a'); }},
      {"NUL bytes everywhere",
       [] {
         std::string text;
         for (int i = 0; i < 1000; ++i)
           text += std::string("lg\0 ", 4) + std::to_string(i % 13) + std::string("\r\n\0x\0\r\n", 7);
         return text;
       }},
      {"invalid Shift_JIS", [] { return std::string("lg 1\r\n\x81\r\n\xff\xfe\x80\xa0\r\n\x82\r\nmsg \x9f\r\n\xe0\r\n"); }},
      {"10 million identical attribute lines",
       [] {
         std::string text = "x 0\r\n";
         text.reserve(60u << 20);
         for (int i = 0; i < 10000000; ++i)
           text += "ly 3\r\n";
         return text + "x 1\r\n";
       }},
      {"keys that overflow",
       [] {
         return std::string(
             "lg 99999999999\r\nx 1\r\nlg -2147483648\r\nly -1\r\nx 2\r\nlg 21474837\r\nly 48\r\nx 3\r\n"
             "lg 4294967296\r\nx 4\r\nlg 1\r\nly 99999999999999999999\r\nx 5\r\n");
       }},
      {"a million groups with equal keys",
       [] {
         std::string text;
         text.reserve(20u << 20);
         for (int i = 0; i < 1000000; ++i)
           text += (i % 2 ? "lt 1\r\nb " : "lt 2\r\nb ") + std::to_string(i) + "\r\n";
         return text;
       }},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    std::string input = c.make();
    folder.Write("temp.txt", input);
    KemRunResult result = RunKemIn(folder.Path());
    EXPECT_EQ(result.exitCode, 0) << c.why;
    EXPECT_EQ(result.err, "") << c.why;
    std::string output = folder.Read("jwc_temp.txt");
    std::string expected = plain_model::Convert(input);
    EXPECT_EQ(output.size(), expected.size()) << c.why;
    EXPECT_TRUE(output == expected) << c.why << ": the output differs from the model's";
  }
}

TEST(KemFailureTest, OddDocumentNamesEndTheRunInOrder) {
  struct Case {
    const char* why;
    std::string arg;
    bool converts;  // the document opens, so the conversion runs
  };
  TempFolder names;
  std::string longName(4000, 'n');
  std::string foreign = "\xff\xfe-\x82\xa0.txt";  // not UTF-8
  std::ofstream(names.Path() / foreign) << "";
  const Case cases[] = {
      {"a name longer than any path", longName, false},
      {"a name that is not UTF-8", (names.Path() / foreign).string(), true},
      {"a directory", names.Path().string(), false},
      {"a device", "/dev/null", true},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write("temp.txt", "lg 1\r\nx\r\n");
    KemRunOptions options;
    options.args = {c.arg};
    KemRunResult result = RunKemIn(folder.Path(), options);
    EXPECT_EQ(result.exitCode, 0) << c.why;
    EXPECT_EQ(folder.Exists("jwc_temp.txt"), c.converts) << c.why;
    if (c.converts) {
      EXPECT_EQ(result.err, "") << c.why;
    } else {
      EXPECT_EQ(LineCount(result.err), 1u) << c.why << ": " << result.err;
    }
  }
}

// ---------------------------------------------------------------------------
// The table of hostile set-ups: each row makes one for real, runs kem in it
// and checks the exit code, the one message and what the folder holds after.
// Rows for other set-ups are added to HostileSetUps().

namespace {

constexpr char kNotARegularFile[] = "通常のファイルではありません";
constexpr int kSignalDelaysMs[] = {0, 50, 150};  // when a signal comes after the output was opened

struct HostileSetUp {
  const char* name;
  // Makes the set-up in the folder (the current directory) and the run's
  // options; returns why the row cannot run here, or "" when it can.
  std::function<std::string(const TempFolder&, KemRunOptions&)> setUp;
  int exitCode = 0;
  // The start of the one line on standard error ("%F" stands for the
  // folder's path); empty: nothing is printed.
  std::string message;
  // What the folder must hold afterwards.
  std::function<void(const TempFolder&)> check;
  // A signal sent while the output is written, at several moments; then
  // exitCode and message are not used: the run either ends by the signal
  // leaving the old output, or finishes first. Without a check of its own,
  // the folder must hold what it held before, or the complete new output.
  int signal = 0;
};

const std::string kSmallInput = "lg 2\r\nx 1\r\nlg 1\r\nx 2\r\n";
const std::string kSmallOutput = "hd\r\nlg 1\r\nx 2\r\nlg 2\r\nx 1\r\nlg 2\r\n";
const std::vector<std::string> kUsualEntries = {".config", "jwc_temp.txt", "temp.txt"};

// An input of some 40 MB, whose output takes a while to write.
const std::string& LargeInput() {
  static const std::string input = [] {
    std::string text;
    text.reserve(40u << 20);
    for (int i = 0; i < 1000000; ++i)
      text += "lg " + std::to_string(i % 977) + "\r\n0 0 10 10 20 20 30 30 " + std::to_string(i) + "\r\n";
    return text;
  }();
  return input;
}

// The output of the large input, from an undisturbed run.
const std::string& LargeOutput() {
  static const std::string output = [] {
    TempFolder folder;
    folder.Write("temp.txt", LargeInput());
    EXPECT_EQ(RunKemIn(folder.Path()).exitCode, 0);
    return folder.Read("jwc_temp.txt");
  }();
  return output;
}

// The folder open to everyone, with a settings folder of its own, for a run
// as "nobody".
void OpenToEveryone(const TempFolder& folder, KemRunOptions& options) {
  fs::permissions(folder.Path(), fs::perms::all);
  fs::create_directory(folder.Path() / ".config");
  fs::permissions(folder.Path() / ".config", fs::perms::all);
  options.unprivileged = true;
}

bool SetAppendOnly(const fs::path& path, bool bOn) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  bool bDone = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = bOn ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
  bDone = bDone && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0)
    close(fd);
  return bDone;
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// TRUE once the run has its new output open: a file of the folder without a
// name yet, or under a temporary name.
bool IsWritingOutput(pid_t pid, const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::string target = fs::read_symlink(entry.path(), ec).string();
    if (target.rfind(folder.string() + "/#", 0) == 0 || target.rfind(folder.string() + "/.jwc_temp.txt.", 0) == 0)
      return true;
  }
  return false;
}

void ExpectOldOrCompleteOutput(const TempFolder& folder) {
  EXPECT_EQ(folder.Entries(), kUsualEntries);
  std::string output = folder.Read("jwc_temp.txt");
  EXPECT_TRUE(output == "old output" || output == LargeOutput()) << "an output of " << output.size() << " bytes";
}

std::string LargeInputWithOldOutput(const TempFolder& folder, KemRunOptions&) {
  folder.Write("temp.txt", LargeInput());
  folder.Write("jwc_temp.txt", "old output");
  fs::create_directory(folder.Path() / ".config");
  return "";
}

void NoUnnamedFiles() {
  if (!FailUnnamedFiles())
    _exit(122);
}

std::vector<HostileSetUp> HostileSetUps() {
  auto smallInputWithOld = [](mode_t mode) {
    return [mode](const TempFolder& folder, KemRunOptions&) {
      folder.Write("temp.txt", kSmallInput);
      folder.Write("jwc_temp.txt", "old output");
      chmod((folder.Path() / "jwc_temp.txt").c_str(), mode);
      return std::string();
    };
  };
  auto writerPid = std::make_shared<pid_t>(-1);
  return {
      // The output file's properties.
      {"an old output of mode 0600 stays private", smallInputWithOld(0600), 0, "",
       [](const TempFolder& folder) {
         EXPECT_EQ(folder.Read("jwc_temp.txt"), kSmallOutput);
         EXPECT_EQ(ModeOf(folder.Path() / "jwc_temp.txt"), 0600u);
         EXPECT_EQ(folder.Entries(), kUsualEntries);
       }},
      {"a read-only old output, for a user who may not write it",
       [](const TempFolder& folder, KemRunOptions& options) {
         folder.Write("temp.txt", kSmallInput);
         folder.Write("jwc_temp.txt", "old output");
         chmod((folder.Path() / "jwc_temp.txt").c_str(), 0444);
         OpenToEveryone(folder, options);
         return std::string();
       },
       1, "jwc_temp.txt: ",
       [](const TempFolder& folder) {
         EXPECT_EQ(folder.Read("jwc_temp.txt"), "old output");
         EXPECT_EQ(folder.Entries(), kUsualEntries);
       }},
      {"a read-only old output, replaced by root, stays read-only",
       [=](const TempFolder& folder, KemRunOptions& options) {
         return geteuid() == 0 ? smallInputWithOld(0444)(folder, options) : std::string("needs root");
       },
       0, "",
       [](const TempFolder& folder) {
         EXPECT_EQ(folder.Read("jwc_temp.txt"), kSmallOutput);
         EXPECT_EQ(ModeOf(folder.Path() / "jwc_temp.txt"), 0444u);
       }},
      {"another user's old output keeps its owner and group",
       [=](const TempFolder& folder, KemRunOptions& options) {
         if (geteuid() != 0)
           return std::string("giving a file another owner needs root");
         smallInputWithOld(0664)(folder, options);
         return std::string(chown((folder.Path() / "jwc_temp.txt").c_str(), kNobody, kNobody) == 0 ? "" : "chown");
       },
       0, "",
       [](const TempFolder& folder) {
         struct stat st {};
         ASSERT_EQ(stat((folder.Path() / "jwc_temp.txt").c_str(), &st), 0);
         EXPECT_EQ(st.st_uid, kNobody);
         EXPECT_EQ(st.st_gid, kNobody);
         EXPECT_EQ(st.st_mode & 07777, 0664u);
         EXPECT_EQ(folder.Read("jwc_temp.txt"), kSmallOutput);
       }},
      {"a hard link to the old output keeps the old contents",
       [=](const TempFolder& folder, KemRunOptions& options) {
         smallInputWithOld(0644)(folder, options);
         fs::create_hard_link(folder.Path() / "jwc_temp.txt", folder.Path() / "kept.txt");
         return std::string();
       },
       0, "",
       [](const TempFolder& folder) {
         EXPECT_EQ(folder.Read("jwc_temp.txt"), kSmallOutput);
         EXPECT_EQ(folder.Read("kept.txt"), "old output");
       }},
      {"a symbolic link: its target is replaced in its own folder, the link stays",
       [](const TempFolder& folder, KemRunOptions&) {
         folder.Write("temp.txt", kSmallInput);
         fs::create_directory(folder.Path() / "elsewhere");
         folder.Write("elsewhere/out.txt", "old output");
         chmod((folder.Path() / "elsewhere/out.txt").c_str(), 0640);
         fs::create_symlink("elsewhere/out.txt", folder.Path() / "jwc_temp.txt");
         return std::string();
       },
       0, "",
       [](const TempFolder& folder) {
         EXPECT_EQ(fs::read_symlink(folder.Path() / "jwc_temp.txt"), "elsewhere/out.txt");
         EXPECT_EQ(folder.Read("elsewhere/out.txt"), kSmallOutput);
         EXPECT_EQ(ModeOf(folder.Path() / "elsewhere/out.txt"), 0640u);
         EXPECT_EQ(folder.Entries(), (std::vector<std::string>{".config", "elsewhere", "jwc_temp.txt", "temp.txt"}));
         std::vector<std::string> there;
         for (const auto& entry : fs::directory_iterator(folder.Path() / "elsewhere"))
           there.push_back(entry.path().filename().string());
         EXPECT_EQ(there, std::vector<std::string>{"out.txt"});
       }},
      {"a symbolic link to a missing file: the file is created",
       [](const TempFolder& folder, KemRunOptions&) {
         folder.Write("temp.txt", kSmallInput);
         fs::create_directory(folder.Path() / "elsewhere");
         fs::create_symlink("elsewhere/new.txt", folder.Path() / "jwc_temp.txt");
         return std::string();
       },
       0, "",
       [](const TempFolder& folder) {
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.Path() / "jwc_temp.txt")));
         EXPECT_EQ(folder.Read("elsewhere/new.txt"), kSmallOutput);
       }},
      {"a symbolic link planted by another user in a shared sticky folder is not followed",
       [](const TempFolder& folder, KemRunOptions& options) {
         if (geteuid() != 0)
           return std::string("giving a link another owner needs root");
         folder.Write("temp.txt", kSmallInput);
         folder.Write("victim.txt", "precious");
         chown((folder.Path() / "victim.txt").c_str(), kNobody, kNobody);
         fs::create_symlink(folder.Path() / "victim.txt", folder.Path() / "jwc_temp.txt");
         if (lchown((folder.Path() / "jwc_temp.txt").c_str(), kNobody - 1, kNobody - 1) != 0)
           return std::string("lchown");
         OpenToEveryone(folder, options);
         fs::permissions(folder.Path(), fs::perms::all | fs::perms::sticky_bit);
         return std::string();
       },
       1, "jwc_temp.txt: ",
       [](const TempFolder& folder) {
         EXPECT_EQ(folder.Read("victim.txt"), "precious");
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.Path() / "jwc_temp.txt")));
         EXPECT_EQ(folder.Entries(), (std::vector<std::string>{".config", "jwc_temp.txt", "temp.txt", "victim.txt"}));
       }},
      {"a FIFO where the output should be",
       [](const TempFolder& folder, KemRunOptions&) {
         folder.Write("temp.txt", kSmallInput);
         return std::string(mkfifo((folder.Path() / "jwc_temp.txt").c_str(), 0666) == 0 ? "" : "mkfifo");
       },
       1, std::string("jwc_temp.txt: ") + kNotARegularFile,
       [](const TempFolder& folder) {
         EXPECT_TRUE(fs::is_fifo(folder.Path() / "jwc_temp.txt"));
         EXPECT_EQ(folder.Entries(), kUsualEntries);
       }},
      {"a link to a device where the output should be",
       [](const TempFolder& folder, KemRunOptions&) {
         folder.Write("temp.txt", kSmallInput);
         fs::create_symlink("/dev/null", folder.Path() / "jwc_temp.txt");
         return std::string();
       },
       1, std::string("jwc_temp.txt: ") + kNotARegularFile,
       [](const TempFolder& folder) { EXPECT_EQ(folder.Entries(), kUsualEntries); }},
      {"an append-only folder with an old output",
       [=](const TempFolder& folder, KemRunOptions& options) {
         smallInputWithOld(0644)(folder, options);
         fs::create_directory(folder.Path() / ".config");
         return std::string(SetAppendOnly(folder.Path(), true) ? "" : "the append-only flag needs root and a file system that has it");
       },
       1, "jwc_temp.txt: ",
       [](const TempFolder& folder) {
         SetAppendOnly(folder.Path(), false);
         EXPECT_EQ(folder.Read("jwc_temp.txt"), "old output");
         EXPECT_EQ(folder.Entries(), kUsualEntries);
       }},
      {"an append-only folder without an old output",
       [](const TempFolder& folder, KemRunOptions&) {
         folder.Write("temp.txt", kSmallInput);
         fs::create_directory(folder.Path() / ".config");
         return std::string(SetAppendOnly(folder.Path(), true) ? "" : "the append-only flag needs root and a file system that has it");
       },
       0, "",
       [](const TempFolder& folder) {
         SetAppendOnly(folder.Path(), false);
         EXPECT_EQ(folder.Read("jwc_temp.txt"), kSmallOutput);
         EXPECT_EQ(folder.Entries(), kUsualEntries);
       }},
      {"a disk whose flush fails keeps the old output",
       [=](const TempFolder& folder, KemRunOptions& options) {
         smallInputWithOld(0644)(folder, options);
         options.beforeExec = [] {
           if (!FailSyscall(SYS_fsync, EIO))
             _exit(122);
         };
         return std::string();
       },
       1, "%F/jwc_temp.txt: ",
       [](const TempFolder& folder) {
         EXPECT_EQ(folder.Read("jwc_temp.txt"), "old output");
         EXPECT_EQ(folder.Entries(), kUsualEntries);
       }},
      {"a temporary file left by a run killed earlier is removed",
       [=](const TempFolder& folder, KemRunOptions& options) {
         smallInputWithOld(0644)(folder, options);
         folder.Write(".jwc_temp.txt.k1LLed", "the complete output of a killed run");
         return std::string();
       },
       0, "", [](const TempFolder& folder) { EXPECT_EQ(folder.Entries(), kUsualEntries); }},

      // Input that is a FIFO.
      {"temp.txt a FIFO without a writer: an empty input",
       [](const TempFolder& folder, KemRunOptions&) {
         return std::string(mkfifo((folder.Path() / "temp.txt").c_str(), 0666) == 0 ? "" : "mkfifo");
       },
       0, "", [](const TempFolder& folder) { EXPECT_EQ(folder.Read("jwc_temp.txt"), "hd\r\n"); }},
      {"temp.txt a FIFO whose writer delivers slowly",
       [writerPid](const TempFolder& folder, KemRunOptions&) {
         fs::path fifo = folder.Path() / "temp.txt";
         int ready[2];
         if (mkfifo(fifo.c_str(), 0666) != 0 || pipe(ready) != 0)
           return std::string("mkfifo");
         *writerPid = fork();
         if (*writerPid == 0) {
           // Connected before kem starts; the rest of the input comes later.
           int fd = open(fifo.c_str(), O_RDWR);
           bool bOk = fd >= 0 && write(fd, "lg 2\r\nx ", 8) == 8 && write(ready[1], "!", 1) == 1;
           std::this_thread::sleep_for(std::chrono::milliseconds(300));
           bOk = bOk && write(fd, "1\r\nlg 1\r\nx 2\r\n", 14) == 14;
           _exit(bOk ? 0 : 1);
         }
         char c = 0;
         close(ready[1]);
         bool bReady = read(ready[0], &c, 1) == 1;
         close(ready[0]);
         return std::string(bReady ? "" : "the writer did not start");
       },
       0, "",
       [writerPid](const TempFolder& folder) {
         int status = -1;
         waitpid(*writerPid, &status, 0);
         EXPECT_EQ(status, 0);
         EXPECT_EQ(folder.Read("jwc_temp.txt"), kSmallOutput);
       }},
      {"a FIFO without a writer named as the document",
       [](const TempFolder& folder, KemRunOptions& options) {
         folder.Write("temp.txt", kSmallInput);
         options.args = {(folder.Path() / "document").string()};
         return std::string(mkfifo(options.args[0].c_str(), 0666) == 0 ? "" : "mkfifo");
       },
       0, "",
       [](const TempFolder& folder) {
         EXPECT_EQ(folder.Read("jwc_temp.txt"), kSmallOutput);
         EXPECT_TRUE(fs::is_fifo(folder.Path() / "document"));
       }},

      // Signals while the output is written.
      {"SIGTERM while the output is written", LargeInputWithOldOutput, 0, "", nullptr, SIGTERM},
      {"SIGINT while the output is written", LargeInputWithOldOutput, 0, "", nullptr, SIGINT},
      {"SIGHUP while the output is written", LargeInputWithOldOutput, 0, "", nullptr, SIGHUP},
      {"SIGKILL while the output is written", LargeInputWithOldOutput, 0, "", nullptr, SIGKILL},
      {"SIGTERM while the output is written, on a file system without unnamed files",
       [](const TempFolder& folder, KemRunOptions& options) {
         options.beforeExec = NoUnnamedFiles;
         return LargeInputWithOldOutput(folder, options);
       },
       0, "", nullptr, SIGTERM},
      {"SIGKILL while the output is written, on a file system without unnamed files: the next run cleans up",
       [](const TempFolder& folder, KemRunOptions& options) {
         options.beforeExec = NoUnnamedFiles;
         return LargeInputWithOldOutput(folder, options);
       },
       0, "",
       [](const TempFolder& folder) {
         KemRunOptions options;
         options.beforeExec = NoUnnamedFiles;
         EXPECT_EQ(RunKemIn(folder.Path(), options).exitCode, 0);
         EXPECT_EQ(folder.Entries(), kUsualEntries);
         EXPECT_TRUE(folder.Read("jwc_temp.txt") == LargeOutput());
       },
       SIGKILL},
  };
}

std::string Substituted(std::string text, const fs::path& folder) {
  if (std::string::size_type at = text.find("%F"); at != std::string::npos)
    text.replace(at, 2, folder.string());
  return text;
}

// Sends the signal once the run has opened its new output, after the delay.
KemRunResult RunAndSignal(const TempFolder& folder, const KemRunOptions& options, int nSignal, int nDelayMs) {
  KemProcess process = StartKem(folder.Path(), options);
  for (int i = 0; i < 60000 && IsRunning(process) && !IsWritingOutput(process.pid, folder.Path()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(nDelayMs));
  kill(process.pid, nSignal);
  return WaitForKem(process);
}

}  // namespace

TEST(KemFailureTest, HostileSetUpsEndInOrderAndLoseNothing) {
  LargeOutput();  // made before any row changes the current folder
  for (const HostileSetUp& row : HostileSetUps()) {
    SCOPED_TRACE(row.name);
    for (int nDelayMs : kSignalDelaysMs) {
      TempFolder folder;
      KemRunOptions options;
      if (std::string skip = row.setUp(folder, options); !skip.empty()) {
        std::cout << "[  SKIPPED ] " << row.name << ": " << skip << "\n";
        break;
      }
      if (row.signal == 0) {
        KemRunResult result = RunKemIn(folder.Path(), options);
        EXPECT_EQ(result.exitCode, row.exitCode);
        if (row.message.empty()) {
          EXPECT_EQ(result.err, "");
        } else {
          EXPECT_EQ(result.err.rfind("Kem: " + Substituted(row.message, folder.Path()), 0), 0u) << result.err;
          EXPECT_EQ(LineCount(result.err), 1u) << result.err;
        }
        row.check(folder);
        break;
      }
      SCOPED_TRACE("signal after " + std::to_string(nDelayMs) + " ms");
      KemRunResult result = RunAndSignal(folder, options, row.signal, nDelayMs);
      // Ended by the signal, or done before it came.
      EXPECT_TRUE(result.signal == row.signal || (result.exitCode == 0 && result.signal == 0))
          << "exit " << result.exitCode << ", signal " << result.signal;
      EXPECT_EQ(result.err, "");
      if (row.check)
        row.check(folder);
      else
        ExpectOldOrCompleteOutput(folder);
    }
  }
}

namespace {

// A run whose settings are set up in some way, and the paths a row needs.
struct SettingsRun {
  TempFolder folder;         // the run's folder, with "temp.txt" and "doc.txt"
  TempFolder config;         // XDG_CONFIG_HOME
  fs::path ini;              // the settings file
  KemRunOptions options;     // how kem runs; opens "doc.txt" unless a row says otherwise
  std::shared_ptr<void> holder;  // what must live until the run has ended (another process's lock)

  SettingsRun() : ini(config.Path() / kOrganization / "Kem.ini") {
    folder.Write("temp.txt", "lg 2\r\nx 1\r\nlg 1\r\nx 2\r\n");
    folder.Write("doc.txt", "any text");
    fs::create_directories(ini.parent_path());
    options.configHome = config.Path().string();
    options.args = {"doc.txt"};
  }
  void WriteIni(const std::string& bytes, const fs::path& path = {}) const {
    std::ofstream(path.empty() ? ini : path, std::ios::binary) << bytes;
  }
  // "{dir}" in a text stands for the run's folder, "{ini}" for the settings file.
  std::string Expand(std::string text) const {
    for (auto [key, value] : {std::pair<std::string, std::string>{"{dir}", folder.Path().string()}, {"{ini}", ini.string()}})
      for (std::size_t pos; (pos = text.find(key)) != std::string::npos;)
        text.replace(pos, key.size(), value);
    return text;
  }
};

}  // namespace

TEST(KemFailureTest, SettingsThatAreOddLockedOrMissingNeverStopTheRun) {
  const std::string kMine = "; my note\n[Other]\nkey = value ; why\n\n[Settings]\nPreviewPages=2\n";
  const std::string kSjisName = "\x83\x65\x83X\x83g.txt";  // "テスト.txt" in Shift_JIS
  const std::string kLocked = "Kem: {ini}: 設定をロックできないため保存できません\n";
  const std::string kNotRead = "Kem: {ini}: 設定を読み込めません\n";
  const std::string kNoHome = "Kem: ホームフォルダがないため設定を使用できません\n";
  // Why a row cannot run here; nullptr when it can.
  using Requirement = const char* (*)();
  Requirement root = [] { return geteuid() == 0 ? nullptr : "needs root to act as another user"; };
  Requirement rootAndNoNobodyHome = [] {
    const passwd* pNobody = getpwuid(kNobody);
    if (geteuid() != 0)
      return "needs root to act as another user";
    return pNobody && fs::exists(pNobody->pw_dir) ? "the home of \"nobody\" exists here" : nullptr;
  };
  struct Row {
    const char* name;
    Requirement unavailable;
    std::function<void(SettingsRun&)> setUp;
    int exitCode;
    std::string err;  // standard error exactly, "{ini}" and "{dir}" expanded
    std::function<void(const SettingsRun&)> files;  // what must be there afterwards
  };
  const Row rows[] = {
      {"a folder named Kem.ini.lock", nullptr,
       [&](SettingsRun& r) {
         r.WriteIni(kMine);
         fs::create_directory(r.ini.string() + ".lock");
       },
       0, kLocked,
       [&](const SettingsRun& r) {
         EXPECT_EQ(ReadWholeFile(r.ini), kMine);
         EXPECT_TRUE(fs::is_directory(r.ini.string() + ".lock"));
       }},
      {"the lock held by another process for longer than a second", nullptr,
       [&](SettingsRun& r) {
         r.WriteIni(kMine);
         r.holder = std::make_shared<LockHolder>(r.ini.string() + ".lock");
       },
       0, kLocked, [&](const SettingsRun& r) { EXPECT_EQ(ReadWholeFile(r.ini), kMine); }},
      {"a lock file naming another host", nullptr,
       [&](SettingsRun& r) {
         r.WriteIni(kMine);
         r.WriteIni("4242\nkem\nanother-host\n", r.ini.string() + ".lock");
       },
       0, "",
       [&](const SettingsRun& r) {
         EXPECT_EQ(ReadWholeFile(r.ini), kMine + "\n[Recent File List]\nFile1=" + r.Expand("{dir}") + "/doc.txt\n");
         EXPECT_FALSE(fs::exists(r.ini.string() + ".lock"));
       }},
      {"a FIFO as the settings file", nullptr, [](SettingsRun& r) { mkfifo(r.ini.c_str(), 0600); }, 0, kNotRead,
       [](const SettingsRun& r) { EXPECT_TRUE(fs::is_fifo(r.ini)); }},
      {"a line that is no setting", nullptr, [](SettingsRun& r) { r.WriteIni("[Settings]\nPreviewPages=2\n[Notes]\nfree text\n"); },
       0, kNotRead,
       [](const SettingsRun& r) { EXPECT_EQ(ReadWholeFile(r.ini), "[Settings]\nPreviewPages=2\n[Notes]\nfree text\n"); }},
      {"a link to a text file of the user", nullptr,
       [](SettingsRun& r) {
         r.WriteIni("my text\n", r.config.Path() / "text.txt");
         fs::create_symlink(r.config.Path() / "text.txt", r.ini);
       },
       0, kNotRead, [](const SettingsRun& r) { EXPECT_EQ(ReadWholeFile(r.config.Path() / "text.txt"), "my text\n"); }},
      {"a link to the user's own settings elsewhere", nullptr,
       [&](SettingsRun& r) {
         r.WriteIni(kMine, r.config.Path() / "kem.ini");
         fs::permissions(r.config.Path() / "kem.ini", fs::perms(0600));
         fs::create_symlink(r.config.Path() / "kem.ini", r.ini);
       },
       0, "",
       [&](const SettingsRun& r) {
         EXPECT_TRUE(fs::is_symlink(r.ini));
         EXPECT_EQ(ReadWholeFile(r.ini), kMine + "\n[Recent File List]\nFile1=" + r.Expand("{dir}") + "/doc.txt\n");
         EXPECT_EQ(fs::status(r.ini).permissions(), fs::perms(0600));
       }},
      {"a link to another user's settings", root,
       [&](SettingsRun& r) {
         r.WriteIni(kMine, r.config.Path() / "theirs.ini");
         chown((r.config.Path() / "theirs.ini").c_str(), kNobody, kNobody);
         fs::create_symlink(r.config.Path() / "theirs.ini", r.ini);
       },
       0, "Kem: {ini}: 設定を保存できません\n",
       [&](const SettingsRun& r) {
         EXPECT_EQ(ReadWholeFile(r.ini), kMine);
         struct stat st {};
         EXPECT_EQ(stat(r.ini.c_str(), &st) == 0 ? st.st_uid : 0u, kNobody);
       }},
      {"comments, other sections and the escaped section name of earlier files", nullptr,
       [](SettingsRun& r) {
         r.WriteIni("; my note\n[Other]\nkey = value ; why\n\n[Recent%20File%20List]\nFile1=/old\n\n[Settings]\nPreviewPages=2\n");
       },
       0, "",
       [](const SettingsRun& r) {
         EXPECT_EQ(ReadWholeFile(r.ini), r.Expand("; my note\n[Other]\nkey = value ; why\n\n[Recent File List]\n"
                                                  "File1={dir}/doc.txt\nFile2=/old\n\n[Settings]\nPreviewPages=2\n"));
       }},
      {"a document name in Shift_JIS", nullptr,
       [&](SettingsRun& r) {
         r.folder.Write(kSjisName, "any text");
         r.options.args = {kSjisName};
       },
       0, "",
       [](const SettingsRun& r) {
         EXPECT_EQ(ReadWholeFile(r.ini), r.Expand("[Recent File List]\nFile1=@ByteArray({dir}/\\x83\\x65\\x83X\\x83g.txt)\n"));
       }},
      {"a Shift_JIS name of an earlier run comes back exactly", nullptr,
       [](SettingsRun& r) { r.WriteIni(r.Expand("[Recent File List]\nFile1=@ByteArray({dir}/\\x83\\x65\\x83X\\x83g.txt)\n")); },
       0, "",
       [](const SettingsRun& r) {
         EXPECT_EQ(ReadWholeFile(r.ini), r.Expand("[Recent File List]\nFile1={dir}/doc.txt\n"
                                                  "File2=@ByteArray({dir}/\\x83\\x65\\x83X\\x83g.txt)\n"));
       }},
      {"no HOME and no XDG_CONFIG_HOME, as a user whose home does not exist", rootAndNoNobodyHome,
       [](SettingsRun& r) {
         r.options.withoutHome = true;
         r.options.unprivileged = true;
         fs::permissions(r.folder.Path(), fs::perms::all);
       },
       0, kNoHome,
       [](const SettingsRun& r) {
         EXPECT_FALSE(fs::exists("/.config"));
         EXPECT_FALSE(fs::exists(getpwuid(kNobody)->pw_dir)) << "no home is made";
         EXPECT_EQ(r.folder.Entries(), (std::vector<std::string>{"doc.txt", "jwc_temp.txt", "temp.txt"}));
       }},
      {"no HOME and no XDG_CONFIG_HOME, as a user the password database does not know", root,
       [](SettingsRun& r) {
         r.options.withoutHome = true;
         r.options.user = 4242;
         fs::permissions(r.folder.Path(), fs::perms::all);
       },
       0, kNoHome,
       [](const SettingsRun& r) {
         EXPECT_FALSE(fs::exists("/.config"));
         EXPECT_EQ(r.folder.Entries(), (std::vector<std::string>{"doc.txt", "jwc_temp.txt", "temp.txt"}));
       }},
  };
  std::string skipped;
  for (const Row& row : rows) {
    if (const char* pszWhy = row.unavailable ? row.unavailable() : nullptr) {
      skipped += std::string(" \"") + row.name + "\" (" + pszWhy + ")";
      continue;
    }
    SettingsRun run;
    row.setUp(run);
    KemRunResult result = RunKemIn(run.folder.Path(), run.options);
    run.holder.reset();
    EXPECT_EQ(result.exitCode, row.exitCode) << row.name;
    EXPECT_EQ(result.err, run.Expand(row.err)) << row.name;
    EXPECT_EQ(run.folder.Read("jwc_temp.txt"), "hd\r\nlg 1\r\nx 2\r\nlg 2\r\nx 1\r\nlg 2\r\n") << row.name;
    row.files(run);
    for (const auto& entry : fs::directory_iterator(run.ini.parent_path()))
      EXPECT_NE(entry.path().filename().string().rfind(".Kem.ini", 0), 0u) << row.name << ": a temporary file is left";
  }
  if (!skipped.empty())
    GTEST_SKIP() << "rows left out:" << skipped;
}

TEST(KemFailureTest, RunsAtTheSameTimeKeepTheNewestDocumentsInTheRecentList) {
  constexpr int kRuns = 8;
  TempFolder config;
  fs::path ini = config.Path() / kOrganization / "Kem.ini";
  fs::create_directories(ini.parent_path());
  std::ofstream(ini) << "[Recent File List]\nFile1=/old1\nFile2=/old2\nFile3=/old3\nFile4=/old4\n";
  TempFolder runs;
  std::vector<KemProcess> processes;
  std::vector<std::string> documents;
  for (int i = 0; i <= kRuns; ++i) {
    fs::path folder = runs.Path() / ("run" + std::to_string(i));
    fs::create_directory(folder);
    std::ofstream(folder / "temp.txt") << "lg 1\r\nx\r\n";
    KemRunOptions options;
    options.configHome = config.Path().string();
    if (i < kRuns) {
      // Each run opens a document of its own; the last one runs plainly alongside.
      std::ofstream(folder / "doc.txt") << "any text";
      options.args = {"doc.txt"};
      documents.push_back((folder / "doc.txt").string());
    }
    processes.push_back(StartKem(folder, options));
  }
  for (const KemProcess& process : processes) {
    KemRunResult result = WaitForKem(process);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
  }
  std::string text = ReadWholeFile(ini);
  std::vector<std::string> listed;
  for (int i = 1; i <= 4; ++i) {
    std::string key = "\nFile" + std::to_string(i) + "=";
    std::size_t pos = text.find(key);
    ASSERT_NE(pos, std::string::npos) << text;
    pos += key.size();
    listed.push_back(text.substr(pos, text.find('\n', pos) - pos));
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(std::unique(listed.begin(), listed.end()), listed.end()) << "four different entries:\n" << text;
  for (const std::string& path : listed)
    EXPECT_NE(std::find(documents.begin(), documents.end(), path), documents.end())
        << path << " is not one of this round's documents:\n" << text;
  EXPECT_EQ(text.find("File5"), std::string::npos) << text;
}

namespace {

// A virtual X server of the test's own, on a display number it picks itself;
// ended by Kill or at the end of the object's life.
class VirtualDisplay {
public:
  VirtualDisplay() {
    int fds[2];
    if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe2(fds, O_CLOEXEC) != 0)
      return;
    m_pid = fork();
    if (m_pid == 0) {
      // The server writes its display number to descriptor 3 once it is ready.
      int null = open("/dev/null", O_RDWR);
      if (dup2(fds[1], 3) != 3 || dup2(null, 1) != 1 || dup2(null, 2) != 2)
        _exit(127);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The number and its line end come in separate writes, and the server
    // ends itself when it cannot write the second: the pipe stays open until
    // the whole line has been read.
    std::string line;
    char ch = 0;
    while (m_pid > 0 && line.size() < 32 && (line.empty() || line.back() != '\n')) {
      ssize_t n = read(fds[0], &ch, 1);
      if (n == 1)
        line += ch;
      else if (n == 0 || errno != EINTR)
        break;
    }
    close(fds[0]);
    if (line.size() > 1 && line.back() == '\n')
      m_name = ":" + line.substr(0, line.size() - 1);
  }
  ~VirtualDisplay() { Kill(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // The display's name for DISPLAY; empty when no server could be started.
  const std::string& Name() const { return m_name; }
  // Ends the server, as a crash or the end of a session would, and waits for
  // it. FALSE when it was not running up to this moment: it had ended by
  // itself, or never started.
  bool Kill() {
    if (m_pid <= 0)
      return false;
    siginfo_t info{};
    bool bRunning =
        waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    return bRunning;
  }

private:
  pid_t m_pid = -1;    // the server's process; -1 when it is not running
  std::string m_name;  // ":N"
};

// Waits until a window with this exact title is shown on the display; FALSE
// when it is not within a minute or the tool for looking is missing.
bool WaitForWindow(const std::string& display, const std::string& title) {
  if (access("/usr/bin/xdotool", X_OK) != 0)
    return false;
  // Asked again and again: a search fails as a whole when another window
  // vanishes while it looks.
  std::string command = "DISPLAY=" + display + " timeout 60 sh -c 'until xdotool search --onlyvisible --name \"^" +
                        title + "$\" >/dev/null 2>&1; do sleep 0.05; done'";
  return std::system(command.c_str()) == 0;
}

// Waits until the process has used no processor time for half a second: a
// window it has just shown is drawn and it waits for the person.
void WaitUntilIdle(pid_t pid) {
  const std::string statPath = "/proc/" + std::to_string(pid) + "/stat";
  auto cpuTime = [&] {
    std::string stat = ReadWholeFile(statPath);
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long total = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
      if (i >= 14)
        total += std::stoll(field);  // user and system time
    return total;
  };
  long long last = -1;
  for (int quiet = 0, i = 0; quiet < 5 && i < 600; ++i) {
    long long now = cpuTime();
    quiet = now == last ? quiet + 1 : 0;
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

// Hostile surroundings of a run: the display, the platform asked for,
// standard error, resource limits, the locale. Each row ends with the
// conversion's own result: its output, its messages on standard error, its
// exit code.
TEST(KemFailureTest, HostileSurroundingsKeepTheConversionAndItsMessages) {
  const std::string input = "lg 2\r\nx 1\r\nlg 1\r\nx 2\r\n";
  const std::string converted = "hd\r\nlg 1\r\nx 2\r\nlg 2\r\nx 1\r\nlg 2\r\n";
  const std::string noInput = "Kem: temp.txt: " + kNoFile + "\n";
  const std::string windowSystem = "Kem: ウィンドウ システムを使用できません。\n";
  std::unique_ptr<VirtualDisplay> pDisplay;  // the X server of the row that uses one
  // Starts the row's X server and points the run at it; FALSE without Xvfb.
  const auto startDisplay = [&](KemRunOptions& o) {
    pDisplay = std::make_unique<VirtualDisplay>();
    o.env.push_back("DISPLAY=" + pDisplay->Name());
    return !pDisplay->Name().empty();
  };
  TempFolder locales;
  const bool bLatin1 = MakeLatin1Locale(locales.Path());
  const fs::path suppressions = locales.Path() / "leaks.supp";
  std::ofstream(suppressions) << "leak:libdbus-1.so\n";

  struct Row {
    const char* why;
    std::vector<std::string> env;  // besides the runner's LANG
    std::function<std::string(const TempFolder&, KemRunOptions&)> setUp;  // why the row cannot run here; "": it can
    std::function<void(const KemProcess&)> whileRunning;           // may be empty
    int exitCode;
    std::string err;     // "-" when standard error cannot be read
    std::string output;  // jwc_temp.txt afterwards
  };
  const auto withInput = [&](const TempFolder& f, KemRunOptions&) { return f.Write("temp.txt", input), std::string(); };
  const auto withoutInput = [](const TempFolder&, KemRunOptions&) { return std::string(); };
  const std::string noXvfb = "no Xvfb (scripts/setup.sh installs it)";
  int fifo = -1;  // the writing end of the slow input, while a row uses it
  const Row rows[] = {
      {"a desktop's QT_QPA_PLATFORM=wayland without a compositor", {"QT_QPA_PLATFORM=wayland"}, withoutInput, {}, 0,
       noInput, "hd\r\n"},
      {"QT_QPA_PLATFORM=xcb and a DISPLAY where no server listens", {"QT_QPA_PLATFORM=xcb", "DISPLAY=:4093"}, withInput,
       {}, 0, "", converted},
      {"QT_QPA_PLATFORM=wayland;xcb, both unreachable",
       {"QT_QPA_PLATFORM=wayland;xcb", "WAYLAND_DISPLAY=wayland-404", "XDG_RUNTIME_DIR=/proc/no-runtime-dir"}, withInput, {}, 0,
       "", converted},
      {"QT_QPA_PLATFORM=eglfs without a graphics device", {"QT_QPA_PLATFORM=eglfs"}, withInput, {}, 0, "", converted},
      {"the X server dies while kem reads a slow input",
       {"QT_QPA_PLATFORM=xcb"},
       [&](const TempFolder& f, KemRunOptions& o) {
         // A writer is there before kem opens the input, so that it waits for the rest.
         if (!startDisplay(o))
           return noXvfb;
         EXPECT_EQ(mkfifo((f.Path() / "temp.txt").c_str(), 0600), 0);
         fifo = open((f.Path() / "temp.txt").c_str(), O_RDWR | O_CLOEXEC);
         EXPECT_EQ(write(fifo, "lg 2\r\nx 1\r\n", 11), 11);
         return std::string();
       },
       [&](const KemProcess& process) {
         // kem reads only once its window has been shown: it is connected.
         int waiting = 1;
         while (waiting > 0 && IsRunning(process) && ioctl(fifo, FIONREAD, &waiting) == 0)
           std::this_thread::sleep_for(std::chrono::milliseconds(5));
         EXPECT_TRUE(pDisplay->Kill()) << "the X server ended before the test ended it";
         EXPECT_EQ(write(fifo, "lg 1\r\nx 2\r\n", 11), 11);
         close(fifo);
       },
       0, "", converted},
      {"the X server dies while the message box waits for OK",
       {"QT_QPA_PLATFORM=xcb"},
       [&](const TempFolder&, KemRunOptions& o) {
         return !startDisplay(o) ? noXvfb
                : access("/usr/bin/xdotool", X_OK) != 0 ? "no xdotool to see the box (scripts/setup.sh installs it)"
                                                        : std::string();
       },
       [&](const KemProcess& process) {
         EXPECT_TRUE(WaitForWindow(pDisplay->Name(), "Kem"));
         // Not while Qt still draws the box: see the README on the moments Qt
         // handles the display's events.
         WaitUntilIdle(process.pid);
         EXPECT_TRUE(pDisplay->Kill()) << "the X server ended before the test ended it";
       },
       0, noInput, "hd\r\n"},
      {"standard error a pipe nobody reads: the message is dropped", {},
       [](const TempFolder&, KemRunOptions& o) { return o.standardError = KemStandardError::BrokenPipe, std::string(); },
       {}, 0,
       "-", "hd\r\n"},
      {"the same with a settings message",
       {},
       [&](const TempFolder& f, KemRunOptions& o) {
         o.standardError = KemStandardError::BrokenPipe;
         f.Write("temp.txt", input);
         EXPECT_TRUE(fs::create_directories(f.Path() / ".config" / kOrganization / "Kem.ini"));
         return std::string();
       },
       {}, 0, "-", converted},
      {"standard error closed: no message lands in a file", {},
       [](const TempFolder&, KemRunOptions& o) { return o.standardError = KemStandardError::Closed, std::string(); }, {},
       0, "-",
       "hd\r\n"},
      {"four file descriptors: Qt cannot start, the old output stays", {},
       [&](const TempFolder& f, KemRunOptions& o) {
         if (kAddressSanitizer)
           return std::string("the sanitizers' own run-time needs more descriptors than four");
         o.openFileLimit = 4;
         f.Write("temp.txt", input);
         f.Write("jwc_temp.txt", "old output");
         return std::string();
       },
       {}, 1, windowSystem, "old output"},
      {"a Latin-1 locale: the message in UTF-8",
       {std::string("LANG=") + kLatin1Locale, "LOCPATH=" + locales.Path().string()},
       [&](const TempFolder&, KemRunOptions&) {
         return bLatin1 ? std::string() : "no Latin-1 locale can be built here (localedef, package locales)";
       },
       {}, 0, noInput, "hd\r\n"},
  };
  for (const Row& row : rows) {
    TempFolder folder;
    KemRunOptions options;
    for (const std::string& entry : row.env) {
      // The row's value replaces the runner's: the first of a name counts.
      const std::string name = entry.substr(0, entry.find('=') + 1);
      std::erase_if(options.env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
      options.env.push_back(entry);
    }
    // The X platform's session bus library leaks a little at exit; that is not kem's to find.
    if (kAddressSanitizer)
      options.env.push_back("LSAN_OPTIONS=print_suppressions=0:suppressions=" + suppressions.string());
    if (std::string why = row.setUp(folder, options); !why.empty()) {
      std::cout << "[ SKIPPED  ] " << row.why << ": " << why << "\n";
      continue;
    }
    KemProcess process = StartKem(folder.Path(), options);
    if (row.whileRunning)
      row.whileRunning(process);
    KemRunResult result = WaitForKem(process);
    EXPECT_EQ(result.exitCode, row.exitCode) << row.why << ": " << result.err;
    if (row.err != "-") {
      EXPECT_EQ(result.err, row.err) << row.why;
    }
    EXPECT_EQ(folder.Exists("jwc_temp.txt") ? folder.Read("jwc_temp.txt") : "(none)", row.output) << row.why;
    // Nothing but the input, the output and the settings is left behind.
    for (const std::string& name : folder.Entries())
      EXPECT_TRUE(name == "temp.txt" || name == "jwc_temp.txt" || name == ".config") << row.why << ": " << name;
    pDisplay.reset();
  }
}

// Just above the memory kem needs to start, each run either converts, or ends
// with one message and exit code 1, or dies where nothing can catch it (the
// loader, Qt's own start, the font library); the old output stays in all but
// the first case, and no run aborts without a word.
TEST(KemFailureTest, AddressSpaceJustAboveTheStartEndsInOrder) {
  if (kAddressSanitizer)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limits";
  const std::string input = "lg 2\r\nx 1\r\nlg 1\r\nx 2\r\n";
  const std::string converted = "hd\r\nlg 1\r\nx 2\r\nlg 2\r\nx 1\r\nlg 2\r\n";
  auto run = [&](rlim_t limit) {
    TempFolder folder;
    folder.Write("temp.txt", input);
    folder.Write("jwc_temp.txt", "old output");
    KemRunOptions options;
    options.addressSpaceLimit = limit;
    KemRunResult result = RunKemIn(folder.Path(), options);
    return std::make_pair(result, folder.Read("jwc_temp.txt"));
  };
  // The smallest limit under which the loader maps the program (exit code
  // 127 below it), found by halving.
  rlim_t low = 8u << 20, high = 512u << 20;
  ASSERT_EQ(run(high).first.exitCode, 0);
  while (high - low > (256u << 10)) {
    rlim_t middle = low + (high - low) / 2;
    (run(middle).first.exitCode == 127 ? low : high) = middle;
  }
  int nConverted = 0;
  for (rlim_t limit = high; limit < high + (24u << 20); limit += 256u << 10) {
    auto [result, output] = run(limit);
    std::string why = "limit " + std::to_string(limit >> 10) + " KiB: " + result.err;
    if (result.exitCode == 0) {
      ++nConverted;
      EXPECT_EQ(output, converted) << why;
      continue;
    }
    EXPECT_EQ(output, "old output") << why;
    if (result.exitCode == 1) {
      // Kem's message, or, when memory runs out in a library's set-up before
      // Kem's own code runs (the OpenMP runtime that Qt's hashing library
      // loads), that library's own words.
      EXPECT_TRUE(result.err.find("Kem: ") != std::string::npos || result.err.find("Out of memory") != std::string::npos)
          << why;
    } else {
      EXPECT_NE(result.signal, 0) << why;
      EXPECT_TRUE(result.signal == SIGSEGV || !result.err.empty()) << why;
    }
  }
  EXPECT_GT(nConverted, 0) << "24 MiB above the start no run converted";
}
