// CInputView on Windows: the input mapped once and held whole.
#include "framework/core/input_view.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/win32/windows_api.h"
#include "support/temp_folder.h"

namespace {

std::string Bytes(const CInputView& view) { return std::string(view.Bytes()); }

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
  CInputView view;
  {
    CFile file("temp.txt", CFile::modeRead | CFile::shareCompat);
    view = CInputView(file);
  }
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
  try {
    CInputView view(file, 4096);
    FAIL() << "an input over the limit was taken";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::tooLarge);
    EXPECT_EQ(e.m_strFileName, (folder.Path() / "in.txt").string());
  }
}
