// CFile on Windows: the share modes, and the replacement of a file by one
// written beside it and moved over it. Other openers are real handles of the
// system's; the system checks share modes handle by handle, in one process
// as between two.
#include "framework/core/file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/win32/wide_text.h"
#include "framework/core/win32/windows_api.h"
#include "support/file_bytes.h"
#include "support/file_error.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// An open of the file by another opener, closed at the end of its scope.
class Handle {
public:
  Handle(const fs::path& path, DWORD nAccess, DWORD nShare, DWORD nCreation = OPEN_EXISTING)
      : m_h(CreateFileW(path.c_str(), nAccess, nShare, nullptr, nCreation, FILE_ATTRIBUTE_NORMAL, nullptr)),
        m_nError(GetLastError()) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool IsOpen() const { return m_h != INVALID_HANDLE_VALUE; }
  DWORD Error() const { return m_nError; }
  void Close() {
    if (IsOpen())
      CloseHandle(m_h);
    m_h = INVALID_HANDLE_VALUE;
  }

private:
  HANDLE m_h;
  DWORD m_nError;
};

// The file index the system gives the file at the path; 0 when it cannot be asked.
std::uint64_t FileIndex(const fs::path& path) {
  HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool bGot = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return bGot ? (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
}

CFileException::Cause OpenFailure(const char* name, UINT nFlags, std::chrono::milliseconds wait = {}) {
  CFile file;
  CFileException error(CFileException::none, 0, CString());
  if (file.Open(name, nFlags, &error, wait))
    return CFileException::none;
  return error.m_cause;
}

constexpr UINT kReplace = CFile::modeCreate | CFile::modeWrite;

}  // namespace

// The new file is written beside the old one under a hidden temporary name
// that carries its own number, and takes the old one's place only at Close.
TEST(CFileWin32Test, AReplacementArrivesWholeAndOnlyAtClose) {
  TempFolder folder;
  folder.Write("out.txt", "old");
  ASSERT_TRUE(SetFileAttributesW((folder.Path() / "out.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  {
    CFile file("out.txt", kReplace);
    Write(file, std::string(3 << 20, 'x'));
    EXPECT_EQ(folder.Read("out.txt"), "old");
    const std::vector<std::string> temp = OtherFiles(folder, {"out.txt"});
    ASSERT_EQ(temp.size(), 1u);
    const std::string prefix = ".out.txt.kem-" + std::to_string(FileIndex(folder.Path() / temp[0])) + "-";
    EXPECT_EQ(temp[0].rfind(prefix, 0), 0u) << temp[0];
    EXPECT_EQ(temp[0].size(), prefix.size() + 6) << temp[0];
    EXPECT_TRUE(GetFileAttributesW((folder.Path() / temp[0]).c_str()) & FILE_ATTRIBUTE_HIDDEN);
    file.Close();
  }
  EXPECT_EQ(folder.Read("out.txt"), std::string(3 << 20, 'x'));
  EXPECT_TRUE(OtherFiles(folder, {"out.txt"}).empty());
  // The old file's attributes, hidden included, are the new one's.
  EXPECT_EQ(GetFileAttributesW((folder.Path() / "out.txt").c_str()), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

  // A new name: the file appears whole, an ordinary file.
  {
    CFile file("new.txt", kReplace);
    Write(file, "new\r\n");
    EXPECT_FALSE(folder.Exists("new.txt"));
    file.Close();
  }
  EXPECT_EQ(folder.Read("new.txt"), "new\r\n");
  EXPECT_FALSE(GetFileAttributesW((folder.Path() / "new.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

// Whatever keeps the new file from its name, the old file stays and the new
// one goes: discarded, refused by the check before naming, or never closed.
TEST(CFileWin32Test, AReplacementNotClosedLeavesTheOldFileAndNothingElse) {
  TempFolder folder;
  folder.Write("out.txt", "old");
  {
    CFile file("out.txt", kReplace);
    Write(file, "new");
    file.Abort();
  }
  {
    CFile file("out.txt", kReplace);
    Write(file, "new");
  }  // never closed
  struct Refused {};
  {
    CFile file("out.txt", kReplace);
    Write(file, "new");
    EXPECT_THROW(file.Close([] { throw Refused(); }), Refused);
  }
  EXPECT_EQ(folder.Read("out.txt"), "old");
  EXPECT_TRUE(OtherFiles(folder, {"out.txt"}).empty());
}

// A reader that holds the old file without letting it be deleted keeps any
// replacement from its place: refused at the open when it holds it then, at
// Close when it came later. The old file stays either way, the new one goes.
TEST(CFileWin32Test, AReaderHoldingTheOldFileFailsTheReplacementAsASharingViolation) {
  TempFolder folder;
  folder.Write("out.txt", "old");
  {
    Handle reader(folder.Path() / "out.txt", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.IsOpen());
    CFile file;
    CFileException error(CFileException::none, 0, CString());
    EXPECT_FALSE(file.Open("out.txt", kReplace, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(error.m_strFileName, (folder.Path() / "out.txt").string()) << "the file held, by its full path";
  }
  EXPECT_TRUE(OtherFiles(folder, {"out.txt"}).empty());

  CFile file("out.txt", kReplace);
  Write(file, "new");
  Handle reader(folder.Path() / "out.txt", GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(reader.IsOpen());
  const CFileException held = FileErrorOf([&] { file.Close(); }, "the held file was replaced");
  EXPECT_EQ(held.m_cause, CFileException::sharingViolation);
  EXPECT_EQ(held.m_nOsError, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(held.m_strFileName, (folder.Path() / "out.txt").string());
  reader.Close();
  EXPECT_EQ(folder.Read("out.txt"), "old");
  EXPECT_TRUE(OtherFiles(folder, {"out.txt"}).empty());

  // A reader that lets the file be deleted passes the open; at the move the
  // file is replaced, or, where the system does not replace an open file
  // (Wine, Windows before its POSIX renames), refused as held all the same.
  Handle sharing(folder.Path() / "out.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_TRUE(sharing.IsOpen());
  CFile again("out.txt", kReplace);
  Write(again, "new");
  try {
    again.Close();
    sharing.Close();
    EXPECT_EQ(folder.Read("out.txt"), "new");
  } catch (const CFileException& e) {
    sharing.Close();
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(folder.Read("out.txt"), "old");
  }
  EXPECT_TRUE(OtherFiles(folder, {"out.txt"}).empty());
}

// What cannot be replaced is refused before anything is made.
TEST(CFileWin32Test, WhatCannotBeReplacedIsRefusedBeforeAnythingIsMade) {
  TempFolder folder;
  folder.Write("read-only.txt", "old");
  ASSERT_TRUE(SetFileAttributesW((folder.Path() / "read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  fs::create_directory(folder.Path() / "folder");
  struct {
    const char* name;
    CFileException::Cause cause;
    const char* why;
  } const cases[] = {
      {"read-only.txt", CFileException::accessDenied, "a read-only file"},
      {"folder", CFileException::accessDenied, "a folder"},
      {"NUL", CFileException::invalidFile, "a device"},
      {"missing\\out.txt", CFileException::fileNotFound, "a folder that does not exist"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OpenFailure(c.name, kReplace), c.cause) << c.why;
  EXPECT_EQ(folder.Read("read-only.txt"), "old");
  EXPECT_EQ(OtherFiles(folder, {"read-only.txt", "folder"}), std::vector<std::string>{});
}

// An input opened without sharing keeps every writer out while it is open;
// an open that finds a writer waits for it as long as the opener allows.
TEST(CFileWin32Test, ReadingWithoutSharingKeepsWritersOutAndWaitsForThem) {
  TempFolder folder;
  folder.Write("in.txt", "lg 1\r\n");
  {
    CFile file("in.txt", CFile::modeRead | CFile::shareCompat);
    Handle writer(folder.Path() / "in.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(writer.Error(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadToEnd(file), "lg 1\r\n");
  }
  {
    CFile file("in.txt", CFile::modeRead | CFile::shareDenyWrite);
    Handle reader(folder.Path() / "in.txt", GENERIC_READ, FILE_SHARE_READ);
    EXPECT_TRUE(reader.IsOpen()) << "deny-write lets readers in";
  }
  auto writer = std::make_unique<Handle>(folder.Path() / "in.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(writer->IsOpen());
  EXPECT_EQ(OpenFailure("in.txt", CFile::modeRead), CFileException::sharingViolation) << "no wait";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OpenFailure("in.txt", CFile::modeRead, 300ms), CFileException::sharingViolation) << "held all along";
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  std::thread letGo([&] {
    std::this_thread::sleep_for(200ms);
    writer->Close();
  });
  EXPECT_EQ(OpenFailure("in.txt", CFile::modeRead, 10s), CFileException::none) << "let go in time";
  letGo.join();
  EXPECT_EQ(OpenFailure("missing.txt", CFile::modeRead), CFileException::fileNotFound);
}

// A replacement removes what an earlier one provably left (a temporary name
// with the file's own number, held by nobody); every other file stays.
TEST(CFileWin32Test, OnlyLeftoversOfAReplacementAreRemoved) {
  TempFolder folder;
  folder.Write("out.txt", "old");
  const std::vector<std::string> foreign = {".out.txt.backup", ".out.txt.Ab3dE9", ".out.txt.kem-12345-Ab3dE9",
                                            ".out.txt.kem-0-Ab3dE9x"};
  for (const std::string& name : foreign)
    folder.Write(name, "not kem's");
  folder.Write(".out.txt.kem-0-AAAAAA", "leftover");
  const std::string leftover = ".out.txt.kem-" + std::to_string(FileIndex(folder.Path() / ".out.txt.kem-0-AAAAAA")) +
                               "-AAAAAA";
  fs::rename(folder.Path() / ".out.txt.kem-0-AAAAAA", folder.Path() / leftover);
  folder.Write(".out.txt.kem-0-BBBBBB", "a live one");
  const std::string live = ".out.txt.kem-" + std::to_string(FileIndex(folder.Path() / ".out.txt.kem-0-BBBBBB")) +
                           "-BBBBBB";
  fs::rename(folder.Path() / ".out.txt.kem-0-BBBBBB", folder.Path() / live);
  {
    // Held as a live replacement holds its file.
    Handle holder(folder.Path() / live, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE);
    ASSERT_TRUE(holder.IsOpen());
    CFile file("out.txt", kReplace);
    Write(file, "new");
    file.Close();
  }
  EXPECT_EQ(folder.Read("out.txt"), "new");
  EXPECT_FALSE(folder.Exists(leftover));
  EXPECT_TRUE(folder.Exists(live));
  for (const std::string& name : foreign)
    EXPECT_EQ(folder.Read(name), "not kem's") << name;
}

// Names of any characters and paths longer than MAX_PATH reach the system
// whole, and the message names the full path readably.
TEST(CFileWin32Test, NonAsciiNamesAndLongPathsWork) {
  TempFolder folder;
  // Made level by level in the system's long form, which has no length limit.
  fs::path deep = folder.Path() / fs::u8path("kem-café-Ω");
  ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep.native()).c_str(), nullptr));
  while (deep.native().size() < 300) {
    deep /= fs::u8path("長いフォルダの名前-long-folder-name");
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep.native()).c_str(), nullptr)) << GetLastError();
  }
  const std::string name = Utf8FromWide((deep / L"jwc_temp.txt").native());
  {
    CFile file(name.c_str(), kReplace);
    Write(file, "new\r\n");
    file.Close();
  }
  {
    CFile file(name.c_str(), CFile::modeRead);
    EXPECT_EQ(ReadToEnd(file), "new\r\n");
  }
  CFile file;
  CFileException error(CFileException::none, 0, CString());
  const std::string missing = Utf8FromWide((deep / L"temp.txt").native());
  ASSERT_FALSE(file.Open(missing.c_str(), CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  EXPECT_NE(error.GetErrorMessage().View().find("kem-caf"), std::string_view::npos);
}
