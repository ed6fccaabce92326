// The harness of the failure test (kem_failure_test.cpp, which alone includes
// it): the situations of the reference's table (docs/reference.md), one run of a row and what it
// must give (FailureRun, Message, FailureRow), and the helpers that make
// the situations for real. Like the test's own code it has internal linkage.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/kem_settings.h"
#include "support/held_process.h"
#include "support/kem_process.h"
#include "support/latin1_locale.h"
#include "support/lock_holder.h"
#include "support/large_input.h"
#include "support/plain_model.h"
#include "support/syscall_fault.h"
#include "support/temp_folder.h"
#include "support/virtual_display.h"

namespace {

namespace fs = std::filesystem;

// The situations of the reference's failure table, in its order; kSituations names each
// by the first words of its row.
enum Situation {
  kInputUnreadable,
  kInputHeldByAnotherRun,
  kInputFailsPartWay,
  kInputChanged,
  kInputTooLarge,
  kInputFifo,
  kOutputNotCreated,
  kOutputNotRegular,
  kOutputPlantedLink,
  kOutputNotCompleted,
  kFolderNotFlushed,
  kSignal,
  kBusErrorSent,
  kKillOrPowerCut,
  kLookalikeNames,
  kOutOfMemory,
  kFolderNotWritable,
  kSettingsNotRead,
  kSettingsNotSaved,
  kSettingsNotLocked,
  kSettingsFolderNotFlushed,
  kSettingsEdited,
  kUnregisterLocked,
  kNoHome,
  kDocumentNotOpened,
  kDocumentFifo,
  kNameNotInCodePage932,
  kHostileInput,
  kDesktopPlatform,
  kDisplayGone,
  kWindowSystemModuleMissing,
  kStandardErrorGone,
  kLocaleWithoutJapanese,
  kLocaleMissing,
  kWindowSystemCannotStart,
  kOutOfMemoryInWindowSystem,
};

struct SituationName {
  const char* id;      // for the test's name
  const char* readme;  // the first words of the table's row
};

constexpr SituationName kSituations[] = {
    {"InputUnreadable",
     "temp.txt missing, a directory, unreadable, or locked by another program for more than 5 seconds"},
    {"InputHeldByAnotherRun", "temp.txt locked for more than 5 seconds by another run of Kem"},
    {"InputFailsPartWay", "reading temp.txt fails part way"},
    {"InputChanged", "another program changes temp.txt while Kem reads it or writes jwc_temp.txt"},
    {"InputTooLarge", "temp.txt of 512 GiB or more"},
    {"InputFifo", "temp.txt is a FIFO"},
    {"OutputNotCreated", "jwc_temp.txt cannot be created"},
    {"OutputNotRegular", "a FIFO, a socket or a device (also through a link) where jwc_temp.txt should be"},
    {"OutputPlantedLink", "jwc_temp.txt is a symbolic link planted by another user in a sticky folder"},
    {"OutputNotCompleted", "jwc_temp.txt cannot be written or completed"},
    {"FolderNotFlushed", "writing the folder to disk fails after the new jwc_temp.txt took its name"},
    {"Signal", "SIGTERM, SIGINT, SIGHUP, SIGQUIT while jwc_temp.txt is written"},
    {"BusErrorSent", "SIGBUS sent to Kem by another process"},
    {"KillOrPowerCut", "SIGKILL, or a power cut"},
    {"LookalikeNames", "a file beside jwc_temp.txt, or beside the file its link leads to, named like a temporary one"},
    {"OutOfMemory", "memory runs out (while reading, ordering or writing)"},
    {"FolderNotWritable", "the folder cannot be written"},
    {"SettingsNotRead",
     "the settings file cannot be read, is no regular file, is larger than 1 MiB, or has a line that is no setting"},
    {"SettingsNotSaved",
     "the settings file or its folder cannot be written, or belongs to another user, or the link leads nowhere"},
    {"SettingsNotLocked",
     "the settings lock Kem.ini.lock is held by another run, or something that cannot be opened is in its place"},
    {"SettingsFolderNotFlushed", "the settings file's folder cannot be written to disk once the new file is in place"},
    {"SettingsEdited", "the settings file edited by a person"},
    {"UnregisterLocked", "-Unregister while another run holds the settings lock"},
    {"NoHome", "no home, or the configuration folder belongs to another user"},
    {"DocumentNotOpened", "a document name on the command line that cannot be opened"},
    {"DocumentFifo", "a FIFO named as the document on the command line"},
    {"NameNotInCodePage932", "a file or folder name that code page 932 cannot hold"},
    {"HostileInput", "hostile input"},
    {"DesktopPlatform", "QT_QPA_PLATFORM inherited from a desktop, with no display or none it can reach"},
    {"DisplayGone", "the X server goes away while Kem reads or writes, or while a message box waits for OK"},
    {"WindowSystemModuleMissing",
     "a display that answers while the window system's module kem-qt.so, or a library it needs, cannot be loaded"},
    {"StandardErrorGone", "standard error is a pipe whose reader has gone, or is closed"},
    {"LocaleWithoutJapanese", "a Latin-1 (or other) locale that cannot show Japanese"},
    {"LocaleMissing", "a locale that does not exist"},
    {"WindowSystemCannotStart", "on a display, too few file descriptors or too little memory for the window system to start"},
    {"OutOfMemoryInWindowSystem", "memory runs out inside the window system"},
};

constexpr auto& kOrganization = kSettingsOrganization;
const std::string kNoFile = "ファイルがありません";
const std::string kNotARegularFile = "通常のファイルではありません";
const std::string kSmallInput = "lg 2\r\nx 1\r\nlg 1\r\nx 2\r\n";
const std::string kSmallOutput = "hd\r\nlg 1\r\nx 2\r\nlg 2\r\nx 1\r\nlg 2\r\n";
const std::string kNoOutput = "(none)";
const std::vector<std::string> kUsualEntries = {".config", "jwc_temp.txt", "temp.txt"};
// Standard error of the usual failures; "{dir}", "{config}" and "{ini}" as in FailureRun::Expand.
const std::string kNoInput = "Kem: temp.txt: " + kNoFile + "\n";
const std::string kNotRead = "Kem: {ini}: 設定を読み込めません\n";
const std::string kNotSaved = "Kem: {ini}: 設定を保存できません\n";
const std::string kNotLocked = "Kem: {ini}.lock: 設定をロックできないため保存できません\n";
const std::string kNotFlushed = "Kem: {ini}: 設定を保存しましたが、フォルダをディスクに書き込めません\n";
const std::string kNotDeletedLocked = "Kem: {ini}.lock: 設定をロックできないため削除できません\n";
const std::string kDeleted =
    "Kem: ｼｽﾃﾑ ﾚｼﾞｽﾄﾘ ｴﾝﾄﾘは削除されています。また、INI ﾌｧｲﾙがある場合は、INI ﾌｧｲﾙも削除されました。\n";
const std::string kNoHomeMessage = "Kem: ホームフォルダがないため設定を使用できません\n";
const std::string kNoWindowSystem = "Kem: ウィンドウ システムを使用できません。\n";
const std::string kNoWindowSystemModule = "ウィンドウ システムを読み込めないため、ウィンドウなしで続けます";
const std::string kNoMemory = "Kem: メモリが不足しています。\n";
const std::string kChanged = "Kem: {dir}/temp.txt: 読み込み中に変更されました\n";
const std::string kHeldByAnotherRun = "ほかの Kem の実行が使用中のため、出力はそのままです";
// A settings file of the user's own, with a note and a section of another program.
const std::string kMine = "; my note\n[Other]\nkey = value ; why\n\n[Settings]\nPreviewPages=2\n";
constexpr int kSignalDelaysMs[] = {0, 50, 150};  // when a signal comes after the output was opened

std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Sets or clears an inode flag of a folder (append-only, immutable); false
// where that needs root or the file system has no such flag.
bool SetFolderFlag(const fs::path& path, int nFlag, bool bOn) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  bool bDone = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = bOn ? (flags | nFlag) : (flags & ~nFlag);
  bDone = bDone && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0)
    close(fd);
  return bDone;
}

// Bytes compared whole; a large mismatch is told by its sizes and where it begins.
void ExpectBytes(const std::string& actual, const std::string& expected) {
  if (actual.size() + expected.size() < 400) {
    EXPECT_EQ(actual, expected);
    return;
  }
  auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  EXPECT_TRUE(a == actual.end() && e == expected.end())
      << actual.size() << " bytes where " << expected.size() << " were expected, differing from byte "
      << (a - actual.begin());
}

// Waits until a window with this exact title is shown on the display; false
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

// One run of a row: its folder, a settings home apart from it for the rows
// that use one, how kem is run, and what the row keeps for its later steps.
struct FailureRun {
  TempFolder folder;              // the run's folder; settings in <folder>/.config unless a row says otherwise
  TempFolder config;              // a settings home apart from the folder
  KemRunOptions options;          // how kem runs
  std::shared_ptr<void> holder;   // what must live until the run has ended (another process's lock)
  std::shared_ptr<void> state;    // what the row's set-up keeps for its later steps
  std::function<void()> undo;     // undoes what would keep the folders from being removed

  FailureRun() = default;
  ~FailureRun() {
    if (undo)
      undo();
  }
  FailureRun(const FailureRun&) = delete;
  FailureRun& operator=(const FailureRun&) = delete;

  template <class T, class... Args>
  T& MakeState(Args&&... args) {
    auto p = std::make_shared<T>(std::forward<Args>(args)...);
    state = p;
    return *p;
  }
  template <class T>
  T& State() const {
    return *static_cast<T*>(state.get());
  }

  fs::path ConfigHome() const {
    return options.configHome.empty() ? folder.Path() / ".config" : fs::path(options.configHome);
  }
  fs::path Ini() const { return ConfigHome() / kOrganization / "Kem.ini"; }
  // Where a copy of the program in {config}/bin looks for the window
  // system's module as installed.
  fs::path InstalledModuleOfTheCopy() const {
    return (config.Path() / "bin" / KEM_QT_MODULE_DIR / "kem-qt.so").lexically_normal();
  }
  // "{dir}" in a text stands for the run's folder, "{config}" for the folder
  // apart, "{ini}" for the settings file, "{module}" for
  // InstalledModuleOfTheCopy.
  std::string Expand(std::string text) const {
    for (auto [key, value] : {std::pair<std::string, std::string>{"{dir}", folder.Path().string()},
                              {"{config}", config.Path().string()},
                              {"{ini}", Ini().string()},
                              {"{module}", InstalledModuleOfTheCopy().string()}})
      for (std::size_t pos; (pos = text.find(key)) != std::string::npos;)
        text.replace(pos, key.size(), value);
    return text;
  }
  // An environment entry "NAME=value" in place of the runner's of that name.
  void SetEnv(const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(options.env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    options.env.push_back(entry);
  }
  std::string Output() const { return folder.Exists("jwc_temp.txt") ? folder.Read("jwc_temp.txt") : kNoOutput; }
};

// What standard error must hold.
struct Message {
  enum Kind {
    Exactly,      // text, whole
    OneLineFrom,  // one line, "Kem: " and then text
    Unseen,       // standard error cannot be read
  };
  Kind kind = Exactly;
  std::string text;  // "{dir}", "{config}", "{ini}" expanded
};

Message OneLineFrom(std::string text) { return {Message::OneLineFrom, std::move(text)}; }
const Message kNothing{};
const Message kUnseen{Message::Unseen, ""};
Message Exactly(std::string text) { return {Message::Exactly, std::move(text)}; }

// One row: a set-up of a situation of the reference's table, and what the run
// in it must give. Fields left out: exit code 0, nothing on standard error,
// output and folder not looked at (but by check).
struct FailureRow {
  Situation situation;
  const char* variant;  // which set-up of the situation
  // Makes the set-up in the run's folder and sets the run's options;
  // GTEST_SKIP() with the reason where it cannot be made here.
  std::function<void(FailureRun&)> setUp;
  int exitCode = 0;
  Message err;
  std::optional<std::string> output;                 // jwc_temp.txt afterwards, kNoOutput for none; "{dir}" expanded
  std::optional<std::vector<std::string>> entries;   // the folder's names afterwards, sorted
  std::function<void(FailureRun&)> check;            // what else must be so afterwards
  std::function<void(FailureRun&, const KemProcess&)> whileRunning;  // done while kem runs
  // A signal sent while the output is written, at several moments (each in
  // a fresh set-up); then exitCode and err are not used: the run either ends
  // by the signal, or finishes first, and prints nothing. Without a check of
  // its own, the folder must hold the old output or the complete new one.
  int signal = 0;
  // A row of many runs of its own, in place of the set-up, the one run and
  // the checks above.
  std::function<void()> runs;
};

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

void LargeInputWithOldOutput(FailureRun& r) {
  r.folder.Write("temp.txt", LargeInput());
  r.folder.Write("jwc_temp.txt", "old output");
  fs::create_directory(r.folder.Path() / ".config");
}

void ExpectOldOrCompleteOutput(FailureRun& r) {
  EXPECT_EQ(r.folder.Entries(), kUsualEntries);
  std::string output = r.folder.Read("jwc_temp.txt");
  EXPECT_TRUE(output == "old output" || output == LargeOutput()) << "an output of " << output.size() << " bytes";
}

void SmallInputWithOldOutput(FailureRun& r, mode_t mode = 0644) {
  r.folder.Write("temp.txt", kSmallInput);
  r.folder.Write("jwc_temp.txt", "old output");
  chmod((r.folder.Path() / "jwc_temp.txt").c_str(), mode);
}

// Gives the folder or file to "nobody" when the tests run as root (a run as
// "nobody" keeps its settings only in folders of its own); otherwise it stays
// the user's, who runs kem as well.
void GiveToNobody(const fs::path& path) {
  if (geteuid() == 0) {
    EXPECT_EQ(lchown(path.c_str(), kNobody, kNobody), 0) << path;
  }
}

// A run as "nobody" (when the tests run as root) in a folder open to
// everyone, with its settings in a folder of its own: inside the run's
// folder, or apart.
void AsNobody(FailureRun& r, bool bSettingsApart) {
  fs::permissions(r.folder.Path(), fs::perms::all);
  fs::path home = r.folder.Path() / ".config";
  if (bSettingsApart) {
    home = r.config.Path();
    r.options.configHome = home.string();
  }
  fs::create_directories(home / kOrganization);
  GiveToNobody(home);
  GiveToNobody(home / kOrganization);
  r.options.unprivileged = true;
}

// The input and a document to open, so that the run has something to save:
// the entry of the recent-file list.
void WithDocumentToOpen(FailureRun& r) {
  r.folder.Write("temp.txt", kSmallInput);
  r.folder.Write("doc.txt", "any text");
  r.options.args = {"doc.txt"};
}

// ... with the settings apart from the folder.
void WithSettingsToSave(FailureRun& r) {
  WithDocumentToOpen(r);
  r.options.configHome = r.config.Path().string();
  fs::create_directories(r.Ini().parent_path());
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A run as root with a document to open, and a folder of "nobody" of that
// name in the folder apart; false when the tests do not run as root.
bool WithFolderOfNobody(FailureRun& r, const char* name) {
  if (geteuid() != 0)
    return false;
  WithDocumentToOpen(r);
  fs::create_directory(r.config.Path() / name);
  GiveToNobody(r.config.Path());
  GiveToNobody(r.config.Path() / name);
  return true;
}

// A run that unregisters, with the user's settings and their lock file:
// held by another process for the whole run, or left by nobody.
std::function<void(FailureRun&)> UnregisterWithSettings(std::vector<std::string> args, bool bLockHeld) {
  return [args, bLockHeld](FailureRun& r) {
    fs::create_directories(r.Ini().parent_path());
    WriteFile(r.Ini(), kMine);
    const fs::path lock = r.Ini().string() + ".lock";
    if (bLockHeld)
      r.holder = std::make_shared<LockHolder>(lock);
    else
      WriteFile(lock, "");
    r.options.args = args;
  };
}

// True once the run has its new output open: a file of the folder without a
// name yet, or under its temporary name (the one with its number, taken right
// after the file is made).
bool IsWritingOutput(pid_t pid, const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::string target = fs::read_symlink(entry.path(), ec).string();
    if (target.rfind(folder.string() + "/#", 0) == 0 ||
        (target.rfind(folder.string() + "/.jwc_temp.txt.kem-", 0) == 0 &&
         target.rfind(folder.string() + "/.jwc_temp.txt.kem-0-", 0) != 0))
      return true;
  }
  return false;
}

// True once the run has the folder's temp.txt mapped: it is reading it.
bool HasInputMapped(pid_t pid, const fs::path& folder) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  const std::string input = " " + (folder / "temp.txt").string();
  for (std::string line; std::getline(maps, line);)
    if (line.size() >= input.size() && line.compare(line.size() - input.size(), input.size(), input) == 0)
      return true;
  return false;
}

// Waits, asking every millisecond for a minute at most, until the condition
// holds while the run goes on; false when the run ended first.
bool WaitWhileRunning(const KemProcess& process, const std::function<bool()>& condition) {
  for (int i = 0; i < 60000 && IsRunning(process); ++i) {
    if (condition())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Stops the run (SIGSTOP) and waits until it stands still; false when it is gone.
bool StopKem(pid_t pid) {
  if (kill(pid, SIGSTOP) != 0)
    return false;
  for (int i = 0; i < 60000; ++i) {
    std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos || end + 2 >= stat.size())
      return false;
    if (stat[end + 2] == 'T')
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A process that writes a file of its own, as a copying program writes its
// temporary file: it makes the file and writes a first part, and, told to
// finish, a second; it ends with 0 when the file still had its name then.
class ForeignWriter {
public:
  explicit ForeignWriter(const fs::path& path)
      : m_process(
            [&] {
              m_fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
              return m_fd >= 0 && write(m_fd, "first part ", 11) == 11;
            },
            [this, path] {
              struct stat held {}, named {};
              const bool bNamed = write(m_fd, "second part", 11) == 11 && fstat(m_fd, &held) == 0 &&
                                  stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
                                  held.st_nlink == 1;
              return bNamed ? 0 : 1;
            }) {}

  // Lets the writer finish; its wait status (0: its file kept its name).
  int Finish() { return m_process.Release(); }

private:
  int m_fd = -1;           // the file, in the writer's process
  HeldProcess m_process;   // the writer
};

// The supervising end of a watch on kem's flushes and names.
struct FlushWatch {
  int ends[2] = {-1, -1};  // the test's end, kem's end
  std::unique_ptr<SyscallWatch> watch;
  ~FlushWatch() {
    watch.reset();
    for (int fd : ends)
      if (fd >= 0)
        close(fd);
  }
};

// Gives a file the temporary name of a replacement of jwc_temp.txt that
// carries its own number, as a run killed in the instant of its rename
// leaves it.
void LeaveAsAKilledRun(const fs::path& file) {
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  fs::rename(file, file.parent_path() / (".jwc_temp.txt.kem-" + std::to_string(st.st_ino) + "-k1LLed"));
}

// Sends the signal once the run has opened its new output, after the delay.
KemRunResult RunAndSignal(const FailureRun& r, int nSignal, int nDelayMs) {
  KemProcess process = StartKem(r.folder.Path(), r.options);
  for (int i = 0; i < 60000 && IsRunning(process) && !IsWritingOutput(process.pid, r.folder.Path()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(nDelayMs));
  kill(process.pid, nSignal);
  return WaitForKem(process);
}

void NoUnnamedFiles() {
  if (!FailUnnamedFiles())
    _exit(122);
}

// Nothing but the input, the output and the settings is left in the folder.
void OnlyItsOwnFiles(FailureRun& r) {
  for (const std::string& name : r.folder.Entries())
    EXPECT_TRUE(name == "temp.txt" || name == "jwc_temp.txt" || name == ".config") << name;
}

// Just above the memory kem needs to start, without a display, each run
// either converts or ends with Kem's one message and exit code 1; the old
// output stays in the second case. Nothing of a window system is loaded, so
// nothing runs out where Kem could not say so.
void SweepTheAddressSpaceJustAboveTheStart() {
  if (kAddressSanitizer)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limits";
  auto run = [&](rlim_t limit) {
    TempFolder folder;
    folder.Write("temp.txt", kSmallInput);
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
    EXPECT_EQ(result.signal, 0) << why;
    if (result.exitCode == 0) {
      ++nConverted;
      EXPECT_EQ(output, kSmallOutput) << why;
      continue;
    }
    EXPECT_EQ(result.exitCode, 1) << why;
    EXPECT_EQ(result.err, kNoMemory) << why;
    EXPECT_EQ(output, "old output") << why;
  }
  EXPECT_GT(nConverted, 0) << "24 MiB above the start no run converted";
}

// Runs a copy of the program from a folder of its own ({config}/bin), with
// the given bytes as a module beside it (none: nullptr), or as the module
// where the copy looks for it as installed (bInstalled).
void RunACopyOfTheProgram(FailureRun& r, const char* pszModule = nullptr, bool bInstalled = false) {
  const fs::path bin = r.config.Path() / "bin";
  fs::create_directory(bin);
  fs::copy_file(KEM_EXECUTABLE, bin / "kem");
  if (pszModule) {
    const fs::path module = bInstalled ? r.InstalledModuleOfTheCopy() : bin / "kem-qt.so";
    fs::create_directories(module.parent_path());
    std::ofstream(module, std::ios::binary) << pszModule;
  }
  r.options.executable = (bin / "kem").string();
}

// The pseudo-terminal of a row whose input is a terminal.
struct Terminal {
  int master = -1;  // the test's end
  int slave = -1;   // the end kem reads, through a link
  ~Terminal() {
    if (master >= 0)
      close(master);
    if (slave >= 0)
      close(slave);
  }
};

// A row's X server, and the writing end of its slow input.
struct DisplayAndInput {
  VirtualDisplay display;
  int fifo = -1;
  ~DisplayAndInput() {
    if (fifo >= 0)
      close(fifo);
  }
};

// Starts the row's X server and points the run at it; false without Xvfb.
bool StartDisplay(FailureRun& r, VirtualDisplay& display) {
  r.SetEnv("DISPLAY=" + display.Name());
  return !display.Name().empty();
}

}  // namespace
