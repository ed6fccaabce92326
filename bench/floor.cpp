// kem_floor: what converting temp.txt costs at the least on this machine.
//
//   kem_floor [--no-fsync] [--copy-below BYTES] PIECES
//
// Does the input and output of a conversion and none of its work: maps
// "temp.txt" of the current folder and writes "jwc_temp.txt" from the pieces
// of the input that PIECES lists (kem_generate_input --pieces), which make up
// byte for byte kem's output for that input. It classifies, groups and
// orders nothing; it only moves the bytes.
//
// The pieces are small (an attribute line, a run of body lines; 40 bytes on
// average in a drawing), and the kernel's cost per writev segment is well
// above a copy of 40 bytes, so pieces shorter than BYTES (default 4096) are
// copied into a reused 256 KiB buffer and longer ones are written straight
// from the map; each writev takes up to IOV_MAX segments. --copy-below 0
// writes every piece as a segment of its own.
//
// The output is replaced the way kem replaces it: written to a temporary
// file beside it (the disk asked to start on each 16 MiB as it is written),
// flushed to disk, renamed into place, and the folder flushed. --no-fsync
// leaves out both flushes, for a kem that does not flush.
//
// The piece list is read in 64 KiB chunks into one buffer, so the floor
// holds no memory of its own beyond a few hundred KiB: its resident set is
// the mapped input. Exits with 0, or with 1 and a message when anything fails.
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/piece_format.h"

namespace {

constexpr char kInput[] = "temp.txt";
constexpr char kOutput[] = "jwc_temp.txt";
constexpr std::size_t kEntriesPerRead = 8192;    // 64 KiB of the piece list at a time
constexpr std::size_t kDefaultCopyBelow = 4096;  // see CBatch

std::string g_tempPath;  // the temporary output, removed when the floor fails

[[noreturn]] void Fail(const char* what, const std::string& name, int nErrno) {
  if (nErrno)
    std::fprintf(stderr, "kem_floor: %s %s: %s\n", what, name.c_str(), std::strerror(nErrno));
  else
    std::fprintf(stderr, "kem_floor: %s %s\n", what, name.c_str());
  if (!g_tempPath.empty())
    ::unlink(g_tempPath.c_str());
  std::exit(1);
}

std::uint64_t LittleEndian64(const unsigned char* p) {
  std::uint64_t n = 0;
  for (int i = 7; i >= 0; --i)
    n = n << 8 | p[i];
  return n;
}

// Reads up to nBytes; fewer only at the end of the file.
std::size_t ReadFull(int fd, void* pBuf, std::size_t nBytes, const std::string& name) {
  auto* p = static_cast<char*>(pBuf);
  std::size_t nDone = 0;
  while (nDone < nBytes) {
    const ssize_t n = ::read(fd, p + nDone, nBytes - nDone);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      Fail("reading", name, errno);
    if (n == 0)
      break;
    nDone += static_cast<std::size_t>(n);
  }
  return nDone;
}

// Writes all of iov[0, nCount), going on after a short write.
void WriteAll(int fd, iovec* iov, int nCount) {
  while (nCount > 0) {
    const ssize_t n = ::writev(fd, iov, nCount);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      Fail("writing", g_tempPath, n < 0 ? errno : ENOSPC);
    auto nLeft = static_cast<std::size_t>(n);
    while (nCount > 0 && nLeft >= iov->iov_len) {
      nLeft -= iov->iov_len;
      ++iov;
      --nCount;
    }
    if (nCount > 0) {
      iov->iov_base = static_cast<char*>(iov->iov_base) + nLeft;
      iov->iov_len -= nLeft;
    }
  }
}

// The output in batches of one writev each: up to IOV_MAX segments. A piece
// shorter than the copy limit is copied into a staging buffer, where it joins
// the segment of the short pieces before it; a longer piece is a segment of
// its own, written straight from the map. The buffer is allocated once and
// reused, so its pages are touched for the first time only once.
class CBatch {
public:
  CBatch(int fd, std::size_t nCopyBelow, bool bWriteback) : m_fd(fd), m_nCopyBelow(nCopyBelow), m_bWriteback(bWriteback) {}

  void Add(const char* p, std::size_t n) {
    if (n >= m_nCopyBelow) {
      if (m_nIov == IOV_MAX)
        Flush();
      m_iov[m_nIov++] = {const_cast<char*>(p), n};
      return;
    }
    bool bJoin = m_nIov > 0 && SegmentEnd(m_iov[m_nIov - 1]) == m_stage + m_nStaged;
    if (m_nStaged + n > kStageSize || (!bJoin && m_nIov == IOV_MAX)) {
      Flush();
      bJoin = false;
    }
    std::memcpy(m_stage + m_nStaged, p, n);
    if (bJoin)
      m_iov[m_nIov - 1].iov_len += n;
    else
      m_iov[m_nIov++] = {m_stage + m_nStaged, n};
    m_nStaged += n;
  }

  void Flush() {
    for (int i = 0; i < m_nIov; ++i)
      m_nWritten += m_iov[i].iov_len;
    WriteAll(m_fd, m_iov, m_nIov);
    m_nIov = 0;
    m_nStaged = 0;
    // As kem does: the disk is asked to start on each 16 MiB written, so
    // that the flush at the end waits for the last stretch only.
    if (m_bWriteback && m_nWritten - m_nWrittenBack >= kWritebackStretch) {
      ::sync_file_range(m_fd, static_cast<off_t>(m_nWrittenBack), static_cast<off_t>(m_nWritten - m_nWrittenBack),
                        SYNC_FILE_RANGE_WRITE);
      m_nWrittenBack = m_nWritten;
    }
  }

private:
  static constexpr std::size_t kStageSize = 256 * 1024;
  static constexpr std::uint64_t kWritebackStretch = std::uint64_t(16) << 20;

  static const char* SegmentEnd(const iovec& v) { return static_cast<const char*>(v.iov_base) + v.iov_len; }

  int m_fd;                  // the temporary output
  std::size_t m_nCopyBelow;  // pieces shorter than this are copied
  bool m_bWriteback;         // the output will be flushed: start its writeback early
  std::uint64_t m_nWritten = 0;      // bytes written
  std::uint64_t m_nWrittenBack = 0;  // of those, how many the disk was asked to take
  iovec m_iov[IOV_MAX];      // the segments of the batch
  int m_nIov = 0;
  char m_stage[kStageSize];  // copies of the short pieces
  std::size_t m_nStaged = 0;
};

}  // namespace

int main(int argc, char** argv) {
  bool bFsync = true;
  std::size_t nCopyBelow = kDefaultCopyBelow;
  const char* piecesPath = nullptr;
  bool bUsage = argc < 2;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--no-fsync")
      bFsync = false;
    else if (a == "--copy-below" && i + 1 < argc)
      nCopyBelow = std::strtoull(argv[++i], nullptr, 10);
    else if (!piecesPath && !a.starts_with('-'))
      piecesPath = argv[i];
    else
      bUsage = true;
  }
  if (bUsage || !piecesPath) {
    std::fputs("usage: kem_floor [--no-fsync] [--copy-below BYTES] PIECES   (in the folder of temp.txt)\n", stderr);
    return 2;
  }

  const int piecesFd = ::open(piecesPath, O_RDONLY | O_CLOEXEC);
  if (piecesFd < 0)
    Fail("opening", piecesPath, errno);
  unsigned char header[24];
  if (ReadFull(piecesFd, header, sizeof header, piecesPath) != sizeof header ||
      std::memcmp(header, kem_bench::kPieceMagic, sizeof kem_bench::kPieceMagic) != 0)
    Fail("not a piece list:", piecesPath, 0);
  const std::uint64_t nInputSize = LittleEndian64(header + 8);
  std::uint64_t nPiecesLeft = LittleEndian64(header + 16);

  // The input, mapped; its pages are in the page cache already.
  const int inputFd = ::open(kInput, O_RDONLY | O_CLOEXEC);
  if (inputFd < 0)
    Fail("opening", kInput, errno);
  struct stat st;
  if (::fstat(inputFd, &st) != 0)
    Fail("reading", kInput, errno);
  if (static_cast<std::uint64_t>(st.st_size) != nInputSize || nInputSize == 0)
    Fail("the piece list is for another input than", kInput, 0);
  void* pMap = ::mmap(nullptr, nInputSize, PROT_READ, MAP_PRIVATE, inputFd, 0);
  if (pMap == MAP_FAILED)
    Fail("mapping", kInput, errno);
  const char* pInput = static_cast<const char*>(pMap);

  // The replacement, beside the old output, with the mode a new file gets.
  g_tempPath = std::string(".") + kOutput + ".XXXXXX";
  const int outFd = ::mkostemp(g_tempPath.data(), O_CLOEXEC);
  if (outFd < 0) {
    const int nErrno = errno;
    g_tempPath.clear();
    Fail("creating a file beside", kOutput, nErrno);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(outFd, 0666 & ~mask) != 0)
    Fail("setting the mode of", g_tempPath, errno);

  static std::uint64_t entries[kEntriesPerRead];
  static CBatch batch(outFd, nCopyBelow, bFsync);
  while (nPiecesLeft > 0) {
    const std::size_t nWant = nPiecesLeft < kEntriesPerRead ? nPiecesLeft : kEntriesPerRead;
    if (ReadFull(piecesFd, entries, nWant * 8, piecesPath) != nWant * 8)
      Fail("the piece list is cut short:", piecesPath, 0);
    nPiecesLeft -= nWant;
    for (std::size_t i = 0; i < nWant; ++i) {
      const std::uint64_t e = LittleEndian64(reinterpret_cast<const unsigned char*>(&entries[i]));
      const std::uint64_t nOffset = kem_bench::PieceOffset(e);
      const std::uint64_t nLength = kem_bench::PieceLength(e);
      if (nOffset > nInputSize || nLength > nInputSize - nOffset)
        Fail("a piece lies outside", kInput, 0);
      batch.Add(pInput + nOffset, nLength);
    }
  }
  batch.Flush();

  if (bFsync && ::fsync(outFd) != 0)
    Fail("flushing", g_tempPath, errno);
  if (::close(outFd) != 0)
    Fail("closing", g_tempPath, errno);
  if (::rename(g_tempPath.c_str(), kOutput) != 0)
    Fail("renaming to", kOutput, errno);
  g_tempPath.clear();
  if (bFsync) {
    const int dirFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 || ::fsync(dirFd) != 0)
      Fail("flushing", "the folder", errno);
    ::close(dirFd);
  }
  return 0;
}
