// The hidden name a replacement's new file may have beside the file it
// replaces (file.h), and the proof that a file found under such a name is
// one that a replacement of this program left behind, which a later
// replacement of the same name may then remove.
//
// A temporary name is ".name.kem-N-XXXXXX": name is the replaced file's
// name, cut so that the whole fits the longest name of a folder entry; N is
// the new file's own number in decimal (the number the file system gives
// the file itself: its inode on Linux, its file index on Windows; 0 while it
// has none yet); XXXXXX six random letters or digits. The number is the
// proof: another program's file given such a name would have to carry its
// own number in it. A found file is a leftover only when it is a regular
// file, carries its own number, belongs to the user this process runs as,
// and no live replacement holds it: every live replacement holds its new
// file (each backend says how), and the backend asks for that same hold
// before it removes anything. Anything else stays, whatever its name.
//
// Names are in the system's own units (bytes on Linux, UTF-16 on Windows),
// so the functions take either kind of character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How many random letters end a temporary name.
inline constexpr std::size_t kTempNameLetters = 6;

// The start of every temporary name of the file named name: ".name.kem-",
// the name cut so that the whole temporary name fits nLongestName units.
template <class Char>
std::basic_string<Char> TempNamePrefix(std::basic_string_view<Char> name, std::size_t nLongestName);

// A temporary name of the prefix for the file numbered nFile, its letters
// chosen by the random bytes (the system's random numbers).
template <class Char>
std::basic_string<Char> NewTempName(std::basic_string_view<Char> prefix, std::uint64_t nFile,
                                    const unsigned char (&random)[kTempNameLetters]);

// The file number that a temporary name of the prefix carries; 0 when the
// name is no temporary name of the prefix (0 is no file's number).
template <class Char>
std::uint64_t TempNameNumber(std::basic_string_view<Char> name, std::basic_string_view<Char> prefix);

// What the system tells of a file found under a temporary name.
struct CFoundTempFile {
  bool bRegularFile = false;  // a regular file: no folder, link or device
  std::uint64_t nFile = 0;    // the file's own number
  bool bThisUsers = false;    // it belongs to the user this process runs as
};

// True when the file found under a name that carries nNamed may be a
// leftover: a regular file of this user that carries its own number. The
// backend removes it only while it holds the file as a live replacement
// would (so that none holds it).
inline bool MayBeLeftover(std::uint64_t nNamed, const CFoundTempFile& found) {
  return nNamed != 0 && found.bRegularFile && found.nFile == nNamed && found.bThisUsers;
}

extern template std::string TempNamePrefix(std::string_view, std::size_t);
extern template std::wstring TempNamePrefix(std::wstring_view, std::size_t);
extern template std::string NewTempName(std::string_view, std::uint64_t, const unsigned char (&)[kTempNameLetters]);
extern template std::wstring NewTempName(std::wstring_view, std::uint64_t, const unsigned char (&)[kTempNameLetters]);
extern template std::uint64_t TempNameNumber(std::string_view, std::string_view);
extern template std::uint64_t TempNameNumber(std::wstring_view, std::wstring_view);
