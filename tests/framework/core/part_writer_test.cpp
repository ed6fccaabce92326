/*
 * Checks that WriteParts writes numbered parts in order, on one thread or two, and that an
 * exception from filling or from the file reaches the caller. Fill produces a part and Expected
 * builds the same bytes without WriteParts, so the two must change together.
 */
#include "framework/core/part_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/temp_folder.h"

namespace {

// Part k: its number, then k times 1000 bytes (parts of very different sizes).
void Fill(std::size_t nPart, COutputPart& part) {
  part.Append("<" + std::to_string(nPart) + ">");
  part.Append(std::string(nPart * 1000, static_cast<char>('a' + nPart % 26)));
}

// For 3 parts this gives "<0>", "<1>" with 1000 times 'b', then "<2>" with 2000 times 'c'.
std::string Expected(std::size_t nParts) {
  std::string text;
  for (std::size_t k = 0; k < nParts; ++k)
    text += "<" + std::to_string(k) + ">" + std::string(k * 1000, static_cast<char>('a' + k % 26));
  return text;
}

}  // namespace

TEST(WritePartsTest, PartsReachTheFileInOrder) {
  for (bool bTwoThreads : {false, true}) {
    // With 101 parts the file holds 5,050,395 bytes: 5,050,000 of letters and 395 of tags.
    for (std::size_t nParts : {0, 1, 2, 3, 101}) {
      TempFolder folder;
      {
        CFile file("out.txt", CFile::modeCreate | CFile::modeWrite);
        WriteParts(file, nParts, bTwoThreads, Fill);
        // Closed before the folder reads it back, so that the comparison sees the whole output.
        file.Close();
      }
      EXPECT_EQ(folder.Read("out.txt"), Expected(nParts)) << nParts << " parts, two threads " << bTwoThreads;
    }
  }
}

TEST(WritePartsTest, FailuresOfEitherThreadComeThrough) {
  for (bool bTwoThreads : {false, true}) {
    // Part 0 fails at the very start; 5 and 6 are neighbours, one odd and one even.
    for (std::size_t nFailing : {0, 5, 6}) {
      TempFolder folder;
      CFile file("out.txt", CFile::modeCreate | CFile::modeWrite);
      auto fill = [nFailing](std::size_t nPart, COutputPart& part) {
        if (nPart == nFailing)
          throw std::runtime_error("part " + std::to_string(nPart));
        Fill(nPart, part);
      };
      try {
        WriteParts(file, 40, bTwoThreads, fill);
        FAIL() << "the failing part should stop the writing";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "part " + std::to_string(nFailing));
      }
    }
    // A file that cannot be written: the file's exception.
    TempFolder folder;
    folder.Write("in.txt", "x");
    CFile readOnly("in.txt", CFile::modeRead);
    EXPECT_THROW(WriteParts(readOnly, 10, bTwoThreads, Fill), CFileException);
  }
}
