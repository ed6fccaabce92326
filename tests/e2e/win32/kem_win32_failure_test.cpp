// What kem.exe does when something goes wrong under it, run as a person or a
// script runs it, each run in a folder of its own and checked as the user
// sees it: the exit code, the message box, the output's bytes and every file
// left. The input changed by a program that heeds no share modes (the Linux
// host's, under Wine: kem.exe is stopped at a known moment, the file changed,
// and kem.exe let go on), and each system call of the output's replacement
// made to fail in turn by a test copy of kem.exe (tests/e2e/win32/failing_calls.cpp),
// since nothing real makes them fail on demand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/large_input.h"
#include "support/plain_model.h"
#include "support/row_name.h"
#include "support/win32/kem_run.h"
#include "support/win32/linux_host.h"

namespace {

using namespace kem_win32;

const std::string kSmallInput = "lg 2\r\nx 1\r\nlg 1\r\nx 2\r\n";
const std::string kSmallOutput = "hd\r\nlg 1\r\nx 2\r\nlg 2\r\nx 1\r\nlg 2\r\n";
const std::vector<std::string> kUsualEntries = {"jwc_temp.txt", "temp.txt"};
const char kNoHost[] = "needs Wine on a Linux host, whose programs heed no share modes";

// Its conversion, as the plain model makes it.
const std::string& LargeOutput() {
  static const std::string output = plain_model::Convert(LargeInput());
  return output;
}

// The host's commands that put temp.txt's modification time back once
// COMMANDS have changed it: the change is then one of the bytes alone.
std::string TimeKept(const std::string& commands) {
  return "t=$(stat -c %y temp.txt) && " + commands + " && touch -d \"$t\" temp.txt";
}

// One set-up of a program of the host changing temp.txt during a run.
struct ChangedInput {
  const char* variant;   // what the other program does
  const char* moment;    // "mapped": while kem.exe reads the input; "writing": once it writes its output
  std::string commands;  // the host shell's commands, run in the run's folder
  bool bConverted;       // a contrast: no change, the input as it was read is converted
};

void PrintTo(const ChangedInput& row, std::ostream* os) { *os << row.variant; }

// A row's name for the test: its variant, in words run together.
std::string RowName(const testing::TestParamInfo<ChangedInput>& param) { return WordsRunTogether(param.param.variant); }

class KemWin32ChangedInputTest : public testing::TestWithParam<ChangedInput> {};

// The input as the other program leaves it is whatever it is; kem.exe must
// either fail as the Linux build does, with its old output kept and nothing
// else left, or (a contrast) convert the input it read.
TEST_P(KemWin32ChangedInputTest, FailsTheRunAsOnLinux) {
  if (!linux_host::Available())
    GTEST_SKIP() << kNoHost;
  const ChangedInput& row = GetParam();
  TempFolder folder;
  folder.Write(L"temp.txt", LargeInput());
  folder.Write(L"jwc_temp.txt", "old output");
  linux_host::ScratchFolder scratch;
  const std::string change = scratch.Write("change.sh", row.commands + "\n");
  const std::string status = linux_host::UnixPath(scratch.Path() / "status");
  ASSERT_TRUE(linux_host::Start({"/bin/bash", KEM_SOURCE_DIR "/tests/e2e/win32/change_input_of_run.sh",
                                 linux_host::UnixPath(folder.Path()), row.moment, change, status}));
  RunResult result = RunKem(folder.Path());
  EXPECT_EQ(linux_host::WaitForFile(scratch.Path() / "status"), "changed\n") << "the other program stepped in";
  EXPECT_EQ(folder.Entries(), kUsualEntries);
  if (row.bConverted) {
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.boxes.empty()) << result.boxes.front().text;
    EXPECT_TRUE(folder.Read(L"jwc_temp.txt") == LargeOutput()) << "the input as it was read";
    return;
  }
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_EQ(result.boxes[0].text, Utf8((folder.Path() / L"temp.txt").wstring()) + ": 読み込み中に変更されました");
  EXPECT_EQ(folder.Read(L"jwc_temp.txt"), "old output");
}

const std::string kRewrite = "printf 'lg 999' | dd of=temp.txt bs=1 seek=100000 conv=notrunc status=none";

INSTANTIATE_TEST_SUITE_P(
    Rows, KemWin32ChangedInputTest,
    testing::Values(
        ChangedInput{"rewritten in place, the size and the time kept", "mapped", TimeKept(kRewrite), false},
        ChangedInput{"cut short and written again", "mapped", "printf 'lg 1\\r\\nother\\r\\n' > temp.txt", false},
        ChangedInput{"cut short, the pages read gone", "mapped", "truncate -s 1000 temp.txt", false},
        ChangedInput{"a hole punched, the time kept", "mapped", TimeKept("fallocate -p -o 1048576 -l 1048576 temp.txt"),
                     false},
        ChangedInput{"cut short while the output is written", "writing", "truncate -s 1000000 temp.txt", false},
        ChangedInput{"rewritten in place while the output is written, the size and the time kept", "writing",
                     TimeKept("printf 'lg 999' | dd of=temp.txt bs=1 seek=30000000 conv=notrunc status=none"), false},
        ChangedInput{"contrast: another file renamed over temp.txt", "mapped",
                     "printf 'lg 1\\r\\nnext\\r\\n' > next.txt && mv next.txt temp.txt", true},
        ChangedInput{"contrast: another file renamed over temp.txt, then that one written", "mapped",
                     "printf 'lg 1\\r\\nnext\\r\\n' > next.txt && mv next.txt temp.txt && printf 'x\\r\\n' >> temp.txt",
                     true}),
    RowName);

// Two runs in one folder: the first, stopped while it reads temp.txt (by the
// host, for longer than the second waits), holds it. The second finds it
// held by a run of Kem, not by a producer: it leaves the old output as it
// is and says why; the first, let go on, writes the conversion.
TEST(KemWin32HeldInputTest, ARunThatFindsAnotherRunReadingLeavesTheOutputAsItIs) {
  if (!linux_host::Available())
    GTEST_SKIP() << kNoHost;
  TempFolder folder;
  folder.Write(L"temp.txt", LargeInput());
  folder.Write(L"jwc_temp.txt", "old output");
  linux_host::ScratchFolder scratch;
  const std::string stopped = linux_host::UnixPath(scratch.Path() / "stopped");
  const std::string hold = scratch.Write("hold.sh", "touch '" + stopped + "' && sleep 15\n");
  const std::string status = linux_host::UnixPath(scratch.Path() / "status");
  ASSERT_TRUE(linux_host::Start({"/bin/bash", KEM_SOURCE_DIR "/tests/e2e/win32/change_input_of_run.sh",
                                 linux_host::UnixPath(folder.Path()), "mapped", hold, status}));
  RunResult first;
  std::thread firstRun([&] { first = RunKem(folder.Path()); });
  linux_host::WaitForFile(scratch.Path() / "stopped");  // empty, once the first run stands still
  const bool bStopped = fs::exists(scratch.Path() / "stopped");
  RunResult second;
  if (bStopped)
    second = RunKem(folder.Path());
  const std::string secondOutput = folder.Read(L"jwc_temp.txt");
  firstRun.join();
  ASSERT_TRUE(bStopped) << "the first run was not stopped while it read";
  EXPECT_EQ(second.exitCode, 1);
  ASSERT_EQ(second.boxes.size(), 1u);
  EXPECT_EQ(second.boxes[0].text, "temp.txt: ほかの Kem の実行が使用中のため、出力はそのままです");
  EXPECT_EQ(secondOutput, "old output") << "the second run replaced the output";
  EXPECT_EQ(linux_host::WaitForFile(scratch.Path() / "status"), "changed\n");
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_TRUE(first.boxes.empty());
  EXPECT_TRUE(folder.Read(L"jwc_temp.txt") == LargeOutput()) << "the first run's conversion";
  EXPECT_EQ(folder.Entries(), kUsualEntries);
}

// The text of a visible message box captioned "Kem" of any process (one the
// host started) whose text begins with the prefix, answered with OK; empty
// while there is none. Boxes of other runs (of tests running beside this
// one) are left alone.
std::string AnswerAKemBox(const std::string& prefix) {
  struct Search {
    const std::string& prefix;
    HWND box = nullptr;
  } search{prefix};
  EnumWindows(
      [](HWND hWnd, LPARAM lParam) -> BOOL {
        wchar_t className[64];
        if (!IsWindowVisible(hWnd) || !GetClassNameW(hWnd, className, 64) || std::wstring(className) != L"#32770" ||
            detail::WindowText(hWnd) != L"Kem")
          return TRUE;
        auto* pSearch = reinterpret_cast<Search*>(lParam);
        if (Utf8(detail::WindowText(GetDlgItem(hWnd, 0xFFFF))).rfind(pSearch->prefix, 0) != 0)
          return TRUE;
        pSearch->box = hWnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  if (!search.box)
    return {};
  const std::string text = Utf8(detail::WindowText(GetDlgItem(search.box, 0xFFFF)));
  if (HWND button = GetDlgItem(search.box, IDOK))
    SendMessageW(button, BM_CLICK, 0, 0);
  for (int i = 0; i < 250 && IsWindow(search.box); ++i)
    Sleep(20);
  return text;
}

// A folder of 259 characters or more, the current folder of the host's shell
// that starts kem.exe: Wine cannot give a Windows program such a folder and
// starts it in the Windows folder instead. There kem.exe reads and writes
// nothing: it says so, ends with exit code 1, and no jwc_temp.txt appears,
// neither in the Windows folder nor in the folder it was started from.
TEST(KemWin32LongFolderTest, StartedInAFolderWineCannotGiveItKemReadsAndWritesNothing) {
  if (!linux_host::Available())
    GTEST_SKIP() << kNoHost;
  // Made and removed by the host: Windows names such a folder only with "\\?\\".
  linux_host::ScratchFolder base;
  const std::string folder =
      linux_host::UnixPath(base.Path()) + "/" + std::string(140, 'a') + "/" + std::string(140, 'b');
  struct Removal {
    std::string path;
    ~Removal() { linux_host::Run("rm -rf '" + path + "'", fs::temp_directory_path()); }
  } removal{linux_host::UnixPath(base.Path()) + "/" + std::string(140, 'a')};
  ASSERT_EQ(linux_host::Run("mkdir -p '" + folder + "' && printf 'lg 1\\r\\nx\\r\\n' > '" + folder + "/temp.txt'",
                            base.Path()),
            0);
  wchar_t windows[MAX_PATH + 1];
  ASSERT_NE(GetSystemWindowsDirectoryW(windows, MAX_PATH + 1), 0u);
  const fs::path strayOutput = fs::path(windows) / L"jwc_temp.txt";
  ASSERT_FALSE(fs::exists(strayOutput));
  linux_host::ScratchFolder scratch;
  const std::string status = linux_host::UnixPath(scratch.Path() / "status");
  const std::string run = scratch.Write(
      "run.sh", "cd '" + folder + "' && \"${WINELOADER:-wine}\" '" + linux_host::UnixPath(KemExecutable()) +
                    "' >/dev/null 2>&1 </dev/null\necho $? > '" + status + ".part' && mv '" + status + ".part' '" +
                    status + "'\n");
  ASSERT_TRUE(linux_host::Start({"/bin/sh", run}));
  std::vector<std::string> boxes;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(scratch.Path() / "status") && std::chrono::steady_clock::now() < deadline) {
    if (std::string text = AnswerAKemBox(Utf8(windows) + ": "); !text.empty())
      boxes.push_back(text);
    Sleep(20);
  }
  EXPECT_EQ(linux_host::WaitForFile(scratch.Path() / "status", std::chrono::seconds(1)), "1\n");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], Utf8(windows) + ": 起動したフォルダではないため、何も読み書きしません");
  EXPECT_FALSE(fs::exists(strayOutput)) << "an output in the Windows folder";
  EXPECT_EQ(linux_host::Run("cd '" + folder + "' && test \"$(ls -A)\" = temp.txt", base.Path()), 0);
}

// ---------------------------------------------------------------------------
// The replacement's system calls failing, each in turn.

// The calls a run of the test copy made, in order, as its log says.
std::vector<std::string> CallsOf(const fs::path& log) {
  std::ifstream in(log);
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);)
    calls.push_back(line);
  return calls;
}

// The error the test copy fails a call with (failing_calls.cpp).
DWORD ErrorOf(const std::string& call) {
  // An open, a move, the new file's information: refused.
  if (call == "WriteFile")
    return ERROR_DISK_FULL;
  if (call == "FlushFileBuffers")
    return ERROR_IO_DEVICE;
  return ERROR_ACCESS_DENIED;
}

// A run of the test copy of kem.exe with the call numbered nFailing (from
// 1; 0: none) made to fail, its calls written to the log.
RunResult RunFailing(const TempFolder& folder, int nFailing, const fs::path& log) {
  std::error_code ec;
  fs::remove(log, ec);
  SetEnvironmentVariableW(L"KEM_FAILING_CALL", std::to_wstring(nFailing).c_str());
  SetEnvironmentVariableW(L"KEM_CALL_LOG", log.c_str());
  RunResult result = RunProgram(BuiltProgram(KEM_FAILING_EXECUTABLE), folder.Path());
  SetEnvironmentVariableW(L"KEM_FAILING_CALL", nullptr);
  SetEnvironmentVariableW(L"KEM_CALL_LOG", nullptr);
  return result;
}

// Every WriteFile, the flush, the setting of the new file's information, its
// moves and its opens, failing each in turn: the run says which file and
// why, ends with exit code 1, keeps the old output and leaves nothing else;
// or, for the few calls the replacement can go on without, converts.
TEST(KemWin32FailureTest, EachSystemCallOfTheReplacementFailingKeepsTheOldOutput) {
  TempFolder folder;
  TempFolder logs(L"kem-calls");
  const fs::path log = logs.Path() / L"calls.txt";
  folder.Write(L"temp.txt", kSmallInput);
  folder.Write(L"jwc_temp.txt", "old output");
  RunResult undisturbed = RunFailing(folder, 0, log);
  ASSERT_EQ(undisturbed.exitCode, 0);
  ASSERT_EQ(folder.Read(L"jwc_temp.txt"), kSmallOutput);
  const std::vector<std::string> calls = CallsOf(log);
  for (const char* kind :
       {"CreateFileW(to ask)", "CreateFileW(to delete)", "CreateFileW(new)", "MoveFileExW", "CreateFileW(to write)",
        "SetFileInformationByHandle(FileDispositionInfo, delete)", "WriteFile", "FlushFileBuffers",
        "SetFileInformationByHandle(FileBasicInfo)", "SetFileInformationByHandle(FileDispositionInfo, keep)",
        "MoveFileExW(replace)"})
    EXPECT_NE(std::find(calls.begin(), calls.end(), kind), calls.end()) << kind << " in " << testing::PrintToString(calls);
  const auto firstWrite = std::find(calls.begin(), calls.end(), "WriteFile") - calls.begin();
  const std::string fullPath = Utf8((folder.Path() / L"jwc_temp.txt").wstring());

  for (std::size_t n = 1; n <= calls.size(); ++n) {
    const std::string& call = calls[n - 1];
    SCOPED_TRACE("call " + std::to_string(n) + ", " + call);
    folder.Write(L"jwc_temp.txt", "old output");
    RunResult result = RunFailing(folder, static_cast<int>(n), log);
    // The same course up to the call that failed.
    std::vector<std::string> course = CallsOf(log);
    ASSERT_GE(course.size(), n);
    EXPECT_EQ(std::vector<std::string>(course.begin(), course.begin() + n - 1),
              std::vector<std::string>(calls.begin(), calls.begin() + n - 1));
    EXPECT_EQ(course[n - 1], call + " failed");
    EXPECT_EQ(folder.Entries(), kUsualEntries) << "nothing left";
    const bool bOpen = static_cast<std::ptrdiff_t>(n - 1) < firstWrite;
    // What the replacement goes on without: the mark that deletes the new
    // file with its handle (a failure then deletes it by name), and the
    // removal of a leftover (its own live file is the one found here).
    if ((bOpen && call == "SetFileInformationByHandle(FileDispositionInfo, delete)") ||
        call == "CreateFileW(to remove)") {
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_TRUE(result.boxes.empty()) << result.boxes.front().text;
      EXPECT_EQ(folder.Read(L"jwc_temp.txt"), kSmallOutput);
      continue;
    }
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_EQ(result.boxes.size(), 1u);
    // The open's failures name the file as the program gives it; the later
    // ones, its full path (as on Linux).
    EXPECT_EQ(result.boxes[0].text, (bOpen ? std::string("jwc_temp.txt") : fullPath) + ": " + SystemWords(ErrorOf(call)));
    EXPECT_EQ(folder.Read(L"jwc_temp.txt"), "old output");
  }
}

// The seam that makes the calls fail is in the test copy alone: kem.exe has
// nothing that its environment or its arguments could switch on.
TEST(KemWin32FailureTest, OnlyTheTestCopyCanFailItsCalls) {
  auto holds = [](const fs::path& program, const std::wstring& text) {
    std::ifstream in(program, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string wide(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes.find(wide) != std::string::npos;
  };
  EXPECT_TRUE(holds(BuiltProgram(KEM_FAILING_EXECUTABLE), L"KEM_FAILING_CALL"));
  EXPECT_FALSE(holds(KemExecutable(), L"KEM_FAILING_CALL"));
  EXPECT_FALSE(holds(KemExecutable(), L"KEM_CALL_LOG"));
}

}  // namespace
