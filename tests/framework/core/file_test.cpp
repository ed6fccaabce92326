/*
 * Exercises opening, replacing and reading files through CFile and CStdioFile, on real files in a
 * temporary folder. Opening with modeCreate and modeWrite starts a replacement that readers of the
 * name don't see until Close; dropping the object before that abandons it. The other tests provoke
 * failures and check which cause and which form of the file name the exception carries.
 */
#include "framework/core/file.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "framework/core/stdio_file.h"
#include "support/temp_folder.h"

namespace {

// Names in the folder other than the ones given: leftovers of a replacement.
std::vector<std::string> OtherFiles(const TempFolder& folder, std::initializer_list<std::string> known) {
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    std::string name = entry.path().filename().string();
    // Known names need not exist, so an empty result proves only that nothing else is there.
    if (std::find(known.begin(), known.end(), name) == known.end())
      others.push_back(name);
  }
  return others;
}

CFileException OpenError(const char* name, UINT flags) {
  CFile file;
  // Starts with the cause none, so an Open that fails without filling in the error doesn't match
  // any cause expected below.
  CFileException error(CFileException::none, 0, CString());
  EXPECT_FALSE(file.Open(name, flags, &error));
  return error;
}

}  // namespace

TEST(CFileTest, ReplacementTakesEffectOnlyAtClose) {
  TempFolder folder;
  folder.Write("out.txt", "old contents");
  {
    CStdioFile file("out.txt", CFile::modeCreate | CFile::modeWrite);
    file.WriteString("new\n");
    EXPECT_EQ(folder.Read("out.txt"), "old contents");
    file.Close();
  }
  // CStdioFile writes the line end as CR LF: the four characters of "new\n" become five bytes.
  EXPECT_EQ(folder.Read("out.txt"), "new\r\n");
  EXPECT_TRUE(OtherFiles(folder, {"out.txt"}).empty());
}

TEST(CFileTest, UnfinishedReplacementLeavesTheOldFileAndNoTrace) {
  TempFolder folder;
  folder.Write("out.txt", "old contents");
  {
    CStdioFile file("out.txt", CFile::modeCreate | CFile::modeWrite);
    // Without a Close, the end of the scope destroys the object, which must discard these 3 MiB
    // instead of putting them in place.
    file.WriteString(std::string(3 * 1024 * 1024, 'x'));
  }
  EXPECT_EQ(folder.Read("out.txt"), "old contents");
  EXPECT_TRUE(OtherFiles(folder, {"out.txt"}).empty());
}

TEST(CFileTest, OpenFailuresNameTheFileAsPassedWithTheirCause) {
  TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "dir");
  folder.Write("held.txt", "x");
  // A flock lock belongs to the open file description, so a second open of held.txt conflicts with
  // it even within this process. The descriptor has to stay open until the cases have run, since
  // closing it releases the lock.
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
    // An open failure carries the relative name just as given, not the full path.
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
  EXPECT_EQ(file.GetFileName(), "in.txt");
  // The file was opened by its bare name, so the path must have been completed with the current
  // folder.
  EXPECT_EQ(std::string(file.GetFilePath().View()), (std::filesystem::current_path() / "in.txt").string());
}

TEST(CFileTest, ReadErrorCarriesTheFullPath) {
  TempFolder folder;
  // Reading this process's memory from address 0 fails with an I/O error.
  std::filesystem::create_symlink("/proc/self/mem", folder.Path() / "in.txt");
  CStdioFile file("in.txt", CFile::modeRead);
  CString line;
  try {
    file.ReadString(line);
    FAIL() << "the read should fail";
  } catch (const CFileException& e) {
    // Unlike a failed open, a failed read names the file by its full path.
    EXPECT_EQ(e.m_strFileName, file.GetFilePath());
    EXPECT_EQ(e.m_cause, CFileException::hardIO);
  }
}
