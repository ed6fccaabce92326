#include "framework/core/input_view.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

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
  try {
    view.ThrowLost();
    FAIL() << "the lost read should throw";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_strFileName, PathOf("in.txt"));
    EXPECT_EQ(e.m_cause, CFileException::hardIO);
  }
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
