// CInputView on Windows: the input mapped once and held whole; its changes
// by programs that heed no share modes (the Linux host's, under Wine: real
// second processes) seen whatever they keep; its pages lost under the view
// read as zeros, and any other fault still a fault.
#include "framework/core/input_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include <thread>

#include "framework/core/file.h"
#include "framework/core/win32/windows_api.h"
#include "support/file_bytes.h"
#include "support/file_error.h"
#include "support/temp_folder.h"
#include "support/win32/linux_host.h"

namespace {

std::string Bytes(const CInputView& view) { return std::string(view.Bytes()); }

// The view of temp.txt as a run takes it: the file opened without sharing,
// its object closed once the view holds the file.
CInputView ViewOfInput() {
  CFile file("temp.txt", CFile::modeRead | CFile::shareCompat);
  return CInputView(file);
}

const char kNoHost[] = "needs Wine on a Linux host, whose programs heed no share modes";

// The host's commands that put temp.txt's modification time back on the
// file (by then under the name given) once COMMANDS have changed it: the
// change is then one of the bytes alone.
std::string TimeKept(const std::string& commands, const std::string& file = "temp.txt") {
  return "t=$(stat -c %y temp.txt) && " + commands + " && touch -d \"$t\" " + file;
}

}  // namespace

TEST(CInputViewWin32Test, AFileIsMappedWholeAndAnEmptyOneIsRead) {
  TempFolder folder;
  const std::string bytes = "lg 1\r\n" + std::string(100000, 'x') + std::string("\0\x1a" "z", 3);
  folder.Write("in.txt", bytes);
  folder.Write("empty.txt", "");
  CInputView view;
  {
    CFile file("in.txt", CFile::modeRead);
    view = CInputView(file);
  }  // the view keeps what it needs
  EXPECT_TRUE(view.IsMapped());
  EXPECT_EQ(Bytes(view), bytes);
  EXPECT_FALSE(view.HasLostBytes());
  EXPECT_EQ(view.IntactLength(), bytes.size());
  EXPECT_FALSE(view.HasChanged());

  // An empty file cannot be mapped: it is simply empty.
  CFile empty("empty.txt", CFile::modeRead);
  CInputView nothing(empty);
  EXPECT_FALSE(nothing.IsMapped());
  EXPECT_EQ(Bytes(nothing), "");
  EXPECT_FALSE(nothing.HasChanged());
}

// While the view holds an input opened without sharing, no other program can
// write it, cut it short or rename another file over it: it stays as read.
TEST(CInputViewWin32Test, NobodyChangesTheInputWhileTheViewHoldsIt) {
  TempFolder folder;
  folder.Write("temp.txt", std::string(70000, 'a'));
  folder.Write("other.txt", "other");
  CInputView view = ViewOfInput();
  const std::wstring path = (folder.Path() / "temp.txt").native();
  HANDLE hWriter = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(hWriter, INVALID_HANDLE_VALUE);
  if (hWriter != INVALID_HANDLE_VALUE)
    CloseHandle(hWriter);
  EXPECT_FALSE(MoveFileExW((folder.Path() / "other.txt").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Bytes(view), std::string(70000, 'a'));
  EXPECT_FALSE(view.HasChanged());
  view.StopWatching();
  EXPECT_FALSE(view.HasChanged());
}

TEST(CInputViewWin32Test, AnInputOverTheLimitIsRefusedBeforeItIsMapped) {
  TempFolder folder;
  folder.Write("in.txt", std::string(5000, 'x'));
  CFile file("in.txt", CFile::modeRead);
  const CFileException e = FileErrorOf([&] { CInputView view(file, 4096); }, "an input over the limit was taken");
  EXPECT_EQ(e.m_cause, CFileException::tooLarge);
  EXPECT_EQ(e.m_strFileName, (folder.Path() / "in.txt").string());
}

// A program that ignores share modes changes the file while the view holds
// it: every write counts, whatever it puts back, and nothing else does
// (another file renamed over it, the folder's other files, a read), but for
// so many changes at once that the system can no longer name them.
TEST(CInputViewWin32Test, AChangeByAProgramThatIgnoresShareModesIsSeenWhateverItKeeps) {
  if (!linux_host::Available())
    GTEST_SKIP() << kNoHost;
  const std::string kRewrite = "printf 'lg 999' | dd of=temp.txt bs=1 seek=100 conv=notrunc status=none";
  const struct {
    const char* what;
    std::string commands;
    bool bChanged;
  } rows[] = {
      {"rewritten in place, the size and the time kept", TimeKept(kRewrite), true},
      {"written again with the same bytes, the time kept",
       TimeKept("b=$(cat temp.txt) && printf '%s' \"$b\" > temp.txt"), true},
      {"a hole punched, the time kept", TimeKept("fallocate -p -o 4096 -l 4096 temp.txt"), true},
      {"extended", "printf x >> temp.txt", true},
      {"cut short", "truncate -s 1000 temp.txt", true},
      {"renamed within its folder and rewritten there, the time kept",
       TimeKept("mv temp.txt moved.txt && printf 'lg 9' | dd of=moved.txt conv=notrunc status=none", "moved.txt"), true},
      {"renamed away and back, then rewritten, the time kept",
       TimeKept("mv temp.txt away.txt && mv away.txt temp.txt && " + kRewrite), true},
      {"the folder flooded with new names until its notifications overflow, which tell no names",
       "n=$(printf '%0200d' 0) && touch $(seq -f \"$n%g\" 1000)", true},
      {"contrast: read", "cat temp.txt > /dev/null", false},
      {"contrast: another file of the folder written", "printf x > other.txt && printf y >> other.txt", false},
      {"contrast: another file renamed over it", "printf other > o.txt && mv o.txt temp.txt", false},
      {"contrast: another file renamed over it, then that one written",
       "printf other > o.txt && mv o.txt temp.txt && printf more >> temp.txt", false},
  };
  for (const auto& row : rows) {
    TempFolder folder;
    folder.Write("temp.txt", std::string(70000, 'a'));
    CInputView view = ViewOfInput();
    ASSERT_TRUE(view.IsMapped());
    ASSERT_EQ(linux_host::Run(row.commands, folder.Path()), 0) << row.what;
    EXPECT_EQ(view.HasChanged(), row.bChanged) << row.what;
    // What the watch has seen stays once it is over.
    view.StopWatching();
    EXPECT_EQ(view.HasChanged(), row.bChanged) << row.what;
  }
}

// The run's own output, written beside the input, is no change of it.
TEST(CInputViewWin32Test, AFileWrittenBesideTheInputIsNoChangeOfIt) {
  TempFolder folder;
  folder.Write("temp.txt", std::string(70000, 'a'));
  folder.Write("jwc_temp.txt", "old");
  CInputView view = ViewOfInput();
  CFile output("jwc_temp.txt", CFile::modeCreate | CFile::modeWrite);
  for (int i = 0; i < 200; ++i)
    Write(output, std::string(4096, 'o'));
  output.Close([&view] { EXPECT_FALSE(view.HasChanged()); });
  EXPECT_FALSE(view.HasChanged());
  EXPECT_EQ(OtherFiles(folder, {"temp.txt", "jwc_temp.txt"}), std::vector<std::string>{}) << "nothing of the watch";
}

// The file cut short under the view by a program that ignores share modes:
// the two threads reading it at that moment go on, reading zeros where the
// view was, and the view counts as lost and changed.
TEST(CInputViewWin32Test, AFileCutShortUnderTheViewReadsAsZerosAndCountsAsChanged) {
  if (!linux_host::Available())
    GTEST_SKIP() << kNoHost;
  TempFolder folder;
  const std::size_t nSize = std::size_t(8) << 20;
  folder.Write("temp.txt", std::string(nSize, 'x'));
  CFile file("temp.txt", CFile::modeRead | CFile::shareCompat);
  CInputView view(file);
  ASSERT_TRUE(view.IsMapped());
  ASSERT_EQ(linux_host::Run("truncate -s 1000 temp.txt", folder.Path()), 0);
  EXPECT_FALSE(view.HasLostBytes()) << "nothing is lost before a page is touched";
  const char* const p = view.Bytes().data();
  std::size_t counts[2] = {};
  auto count = [&](int nHalf) {
    const std::size_t nBegin = nHalf * (nSize / 2);
    counts[nHalf] = static_cast<std::size_t>(std::count(p + nBegin, p + nBegin + nSize / 2, 'x'));
  };
  std::thread second(count, 1);
  count(0);
  second.join();
  EXPECT_LE(counts[0], 4096u) << "at most the first page was read as the file's";
  EXPECT_EQ(counts[1], 0u);
  EXPECT_EQ(std::count(p, p + nSize, '\0'), static_cast<std::ptrdiff_t>(nSize)) << "zeros where the view was";
  EXPECT_TRUE(view.HasLostBytes());
  EXPECT_EQ(view.IntactLength(), 0u);
  EXPECT_TRUE(view.HasChanged());
  const CFileException e = FileErrorOf([&] { view.ThrowIfChanged(); }, "a view that lost its pages is no change");
  EXPECT_EQ(e.m_cause, CFileException::changedWhileRead);
  EXPECT_EQ(e.m_strFileName, (folder.Path() / "temp.txt").string());
}

// The guard takes only reads of a guarded view's pages: a fault elsewhere,
// or a write to the view, ends the process as it would without it.
TEST(CInputViewWin32DeathTest, AnyOtherFaultIsStillAFault) {
  TempFolder folder;
  folder.Write("temp.txt", std::string(70000, 'x'));
  CFile file("temp.txt", CFile::modeRead | CFile::shareCompat);
  CInputView view(file);
  ASSERT_TRUE(view.IsMapped());
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile char*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
        std::printf("%d", *p);
      },
      "");
  EXPECT_DEATH({ *const_cast<volatile char*>(view.Bytes().data() + 5000) = 'y'; }, "");
  EXPECT_EQ(Bytes(view), std::string(70000, 'x')) << "the view is as it was";
  EXPECT_FALSE(view.HasLostBytes());
}
