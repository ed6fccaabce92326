// The temporary names of a replacement and the proof of a leftover, in the
// units of both systems' names.
#include "framework/core/temp_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Picks the ends of the alphabet's runs, capitals, small letters, then digits: 0 is A, 25 is Z, 26
// is a, 51 is z and 61 is 9. The last byte exceeds 61 and wraps: 255 modulo 62 is 7, which is H.
constexpr unsigned char kRandom[kTempNameLetters] = {0, 25, 26, 51, 61, 255};

TEST(TempNameTest, ANameCarriesItsFilesNumberAndFitsAFolderEntry) {
  EXPECT_EQ(TempNamePrefix<char>("jwc_temp.txt", 255), ".jwc_temp.txt.kem-");
  EXPECT_EQ(NewTempName<char>(".jwc_temp.txt.kem-", 1234, kRandom), ".jwc_temp.txt.kem-1234-AZaz9H")
      << "each letter the random byte modulo the 62 letters and digits";
  EXPECT_EQ(NewTempName<wchar_t>(L".a.kem-", 7, kRandom), L".a.kem-7-AZaz9H") << "the same in UTF-16";
  // The longest number, 20 digits, still fits after the longest name.
  const std::string longName(300, 'n');
  // The prefix must leave room for 20 digits, a dash and six letters, 27 units in all, so with a
  // limit of 255 it may take 228 and the long name is cut to fit.
  const std::string longest = NewTempName<char>(TempNamePrefix<char>(longName, 255), UINT64_MAX, kRandom);
  EXPECT_EQ(longest.size(), 255u);
  // Cutting gives the same prefix each time for the same name and limit, so a name made from a cut
  // prefix can still be read back.
  EXPECT_EQ(TempNameNumber<char>(longest, TempNamePrefix<char>(longName, 255)), UINT64_MAX);
}

TEST(TempNameTest, OnlyANameOfTheSchemeCarriesANumber) {
  const std::string prefix = ".jwc_temp.txt.kem-";
  struct {
    std::string name;
    // 0 means the name is refused, which is why a name that really says 0 cannot be told from a
    // foreign one.
    std::uint64_t nFile;
    const char* why;
  } cases[] = {
      {".jwc_temp.txt.kem-1234-Ab3dE9", 1234, "a name of the scheme"},
      {".jwc_temp.txt.kem-0-Ab3dE9", 0, "0 is no file's number"},
      {".jwc_temp.txt.kem-18446744073709551615-Ab3dE9", UINT64_MAX, "the largest number"},
      {".jwc_temp.txt.kem-18446744073709551616-Ab3dE9", 0, "a number that does not fit"},
      {".jwc_temp.txt.kem-000000000000000000001-Ab3dE9", 0, "more than 20 digits"},
      {".jwc_temp.txt.kem--Ab3dE9", 0, "no number"},
      {".jwc_temp.txt.kem-12Ab3dE9", 0, "no dash after the number"},
      {".jwc_temp.txt.kem-12-Ab3dE", 0, "five letters"},
      {".jwc_temp.txt.kem-12-Ab3dE9x", 0, "seven letters"},
      {".jwc_temp.txt.kem-12-Ab3d.9", 0, "a letter that is no letter or digit"},
      {".jwc_temp.txt.Ab3dE9", 0, "a copying program's name"},
      {".other.txt.kem-12-Ab3dE9", 0, "another file's prefix"},
  };
  // The rows near the upper bound differ in their reason: 18446744073709551616 is one more than 64
  // bits hold and must not wrap round, while the 21-digit number has the small value 1 and is
  // refused for its length alone.
  for (const auto& c : cases) {
    EXPECT_EQ(TempNameNumber<char>(c.name, prefix), c.nFile) << c.why;
    // Widening unit by unit is enough here because the names are plain ASCII.
    const std::wstring wide(c.name.begin(), c.name.end());
    EXPECT_EQ(TempNameNumber<wchar_t>(wide, std::wstring(prefix.begin(), prefix.end())), c.nFile)
        << c.why << " (UTF-16)";
  }
}

// The first row meets each condition, and the next three break one apiece, so a dropped check
// fails its own row. In the last row the two numbers agree, 0 with 0, and it must still be
// refused: 0 is what an unreadable name yields.
TEST(TempNameTest, ALeftoverIsARegularFileOfThisUserThatCarriesItsOwnNumber) {
  struct {
    std::uint64_t nNamed;
    // Its values are, in order, whether the file is regular, its actual number, and whether it
    // belongs to this user.
    CFoundTempFile found;
    bool bLeftover;
    const char* why;
  } cases[] = {
      {42, {true, 42, true}, true, "its own number, regular, this user's"},
      {42, {true, 43, true}, false, "another file renamed to the name"},
      {42, {false, 42, true}, false, "a folder or a link"},
      {42, {true, 42, false}, false, "another user's"},
      {0, {true, 0, true}, false, "no number in the name"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MayBeLeftover(c.nNamed, c.found), c.bLeftover) << c.why;
}

}  // namespace
