// Failures set up for real around a run of kem: folders without rights,
// memory limits, unreadable inputs and settings, hostile inputs and odd
// arguments. Each case checks what the user sees, the exit code and every
// file afterwards.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/kem_process.h"
#include "support/plain_model.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kNoFile = "ファイルがありません";
constexpr char kOrganization[] = "Local AppWizard-Generated Applications";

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
