// kem_generate_input: writes large inputs for timing kem.
//
//   kem_generate_input SIZE [SEED] [crlf|lf] [-o PATH] [--pieces PATH]
//       A drawing export of about SIZE bytes (suffix k, M or G for powers of
//       1000): a header, a first "#" line, then runs of 2 to 10 body lines,
//       each run after a change of attribute lines (16 layer groups of 16
//       layers, line types, colours, widths, now and then pens and the other
//       attribute tags), mostly coordinate lines, some text lines in
//       Shift_JIS, and now and then a message block closed by a "#" line.
//       Stops at the first run boundary at or past SIZE.
//   kem_generate_input --killer [GROUPS] [crlf|lf] [-o PATH]
//       GROUPS groups (default 1,000,000) of "lg", "ly" and one body line whose
//       keys, with the group the reader opens before the first attribute line
//       in front, make the plain ordering quadratic (see killer_keys.h).
//   kem_generate_input --shuffled [GROUPS] [SEED] [crlf|lf] [-o PATH]
//       The same shape with the keys in random order, for comparison.
//
// The output goes to standard output unless -o names a file. The same
// arguments always give the same bytes. --pieces (any mode, CR LF only) also
// writes the piece list of kem's output for the input, for kem_floor (see
// piece_list.h); it takes the plain ordering's time, which on the --killer
// input grows with the square of the groups.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/killer_keys.h"
#include "bench/piece_list.h"

namespace {

// xoshiro256**, seeded through splitmix64: the same stream on every platform.
class CRandom {
public:
  explicit CRandom(std::uint64_t nSeed) {
    for (auto& s : m_state) {
      nSeed += 0x9e3779b97f4a7c15ULL;
      std::uint64_t z = nSeed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      s = z ^ (z >> 31);
    }
  }

  std::uint64_t Next() {
    const std::uint64_t result = Rotl(m_state[1] * 5, 7) * 9;
    const std::uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = Rotl(m_state[3], 45);
    return result;
  }

  // A number in [0, n); the bias of the plain modulo is far below what matters here.
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>((Next() >> 32) % n); }
  std::int32_t Between(std::int32_t lo, std::int32_t hi) {
    return lo + static_cast<std::int32_t>(Below(static_cast<std::uint32_t>(hi - lo + 1)));
  }
  // True with probability nPercent / 100.
  bool Chance(std::uint32_t nPercent) { return Below(100) < nPercent; }

private:
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t m_state[4];
};

// Buffered writer to a file descriptor with the chosen line end; hands each
// line, as it ends, to a piece list when one is given.
class COutput {
public:
  COutput(int fd, bool bCrLf, kem_bench::CPieceList* pPieces = nullptr)
      : m_fd(fd), m_bCrLf(bCrLf), m_pPieces(pPieces) {
    m_buf.reserve(kChunk + 4096);
  }
  ~COutput() { Flush(); }

  void Put(std::string_view s) { m_buf.append(s); }
  void Put(char c) { m_buf.push_back(c); }
  void PutInt(std::int64_t n) {
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, n);
    m_buf.append(tmp, r.ptr);
  }
  // n / 10^nPlaces with exactly nPlaces decimals, as a drawing export writes them.
  void PutFixed(std::int64_t n, int nPlaces) {
    if (n < 0) {
      Put('-');
      n = -n;
    }
    std::int64_t nScale = 1;
    for (int i = 0; i < nPlaces; ++i)
      nScale *= 10;
    PutInt(n / nScale);
    if (nPlaces == 0)
      return;
    Put('.');
    std::int64_t nFrac = n % nScale;
    for (std::int64_t d = nScale / 10; d > 0; d /= 10) {
      Put(static_cast<char>('0' + nFrac / d));
      nFrac %= d;
    }
  }
  void EndLine() {
    const std::size_t nTextEnd = m_buf.size();
    if (m_bCrLf)
      m_buf.push_back('\r');
    m_buf.push_back('\n');
    m_nLines++;
    // A line never straddles a flush, so the whole of it is in the buffer.
    if (m_pPieces)
      m_pPieces->Line(std::string_view(m_buf).substr(m_nLineStart, nTextEnd - m_nLineStart),
                      m_nFlushed + m_nLineStart, m_buf.size() - m_nLineStart);
    m_nLineStart = m_buf.size();
    if (m_buf.size() >= kChunk)
      Flush();
  }
  void Line(std::string_view s) {
    Put(s);
    EndLine();
  }

  std::uint64_t Written() const { return m_nFlushed + m_buf.size(); }

  void Flush() {
    const char* p = m_buf.data();
    std::size_t nLeft = m_buf.size();
    while (nLeft > 0) {
      ssize_t n = ::write(m_fd, p, nLeft);
      if (n < 0) {
        if (errno == EINTR)
          continue;
        std::fprintf(stderr, "kem_generate_input: write failed: %s\n", std::strerror(errno));
        std::exit(1);
      }
      p += n;
      nLeft -= static_cast<std::size_t>(n);
    }
    m_nFlushed += m_buf.size();
    m_buf.clear();
    m_nLineStart = 0;
  }

private:
  static constexpr std::size_t kChunk = 1 << 20;
  int m_fd;
  bool m_bCrLf;
  std::string m_buf;
  std::uint64_t m_nFlushed = 0;
  std::uint64_t m_nLines = 0;
  std::size_t m_nLineStart = 0;      // where the line being written starts in m_buf
  kem_bench::CPieceList* m_pPieces;  // told of every line; null when no list is made
};

// Words and phrases of a Japanese drawing, in Shift_JIS. Several have 0x5C
// ("\") as a trail byte, some are half-width katakana, some hold the
// double-byte space, as real drawings do.
constexpr std::string_view kWords[] = {
    "\x95\xbd\x96\xca\x90\x7d",                                  // floor plan
    "\x97\xa7\x96\xca\x90\x7d",                                  // elevation
    "\x92\x66\x96\xca\x90\x7d",                                  // section
    "\x90\xa1\x96\x40",                                          // dimension
    "\x92\xca\x82\xe8\x90\x63",                                  // grid line
    "\x95\xc7",                                                  // wall
    "\x92\x8c",                                                  // column
    "\x97\xc0",                                                  // beam
    "\x91\x8b",                                                  // window
    "\x94\xe0",                                                  // door
    "\x8a\x4b\x92\x69",                                          // stairs
    "\x8f\x6b\x8e\xda",                                          // scale
    "\x92\x8d\x8b\x4c",                                          // note
    "\x8e\x64\x8f\xe3\x82\xb0",                                  // finish
    "\x93\x53\x8b\xd8\x83\x52\x83\x93\x83\x4e\x83\x8a\x81\x5b\x83\x67\x91\xa2",  // reinforced concrete
    "\x96\xd8\x91\xa2",                                          // timber frame
    "\x82\x50\x8a\x4b",                                          // first floor (full-width 1)
    "\x82\x51\x8a\x4b",                                          // second floor
    "\x89\xae\x8d\xaa",                                          // roof
    "\x8a\xee\x91\x62",                                          // foundation
    "\x95\x5c\x8e\xa6",                                          // display (0x5C trail byte)
    "\x83\x5c\x83\x74\x83\x40",                                  // sofa (0x5C trail byte)
    "\x94\x5c\x97\xcd",                                          // capacity (0x5C trail byte)
    "\xc3\xbd\xc4",                                              // "test", half-width katakana
    "\x8f\xb0\x81\x40\x83\x74\x83\x8d\x81\x5b\x83\x8a\x83\x93\x83\x4f",  // floor, flooring
    "\x93\x56\x88\xe4\x8d\x82\x81\x40\x82\x51\x82\x53\x82\x4f\x82\x4f",  // ceiling height 2400
    "\x8a\x4f\x95\xc7\x81\x40\x83\x54\x83\x43\x83\x66\x83\x42\x83\x93\x83\x4f",  // outer wall, siding
    "\x90\xdd\x94\xf5",                                          // services
    "\x8b\x8b\x94\x72\x90\x85",                                  // plumbing
    "\x93\x64\x8b\x43",                                          // electrical
    "\x90\x7d\x96\xca\x94\xd4\x8d\x86",                          // drawing number
    "\x93\xfa\x95\x74",                                          // date
    "\x97\x5c\x92\xe8",                                          // planned (0x5C trail byte)
    "\x82\x8d\x82\x8d",                                          // mm, full width
    "\x90\x5c\x90\xbf",                                          // application (0x5C trail byte)
};
constexpr std::uint32_t kWordCount = sizeof kWords / sizeof kWords[0];

// The drawing export: a pen that moves around a sheet, changing layers and
// line attributes as the drawing's author did.
class CDrawingWriter {
public:
  CDrawingWriter(COutput& out, std::uint64_t nSeed) : m_out(out), m_rand(nSeed) {}

  void Write(std::uint64_t nTarget) {
    m_out.Line("hd");
    m_out.Line("#");
    // The export states the full attribute set once before the first figure.
    PutTag("lg", m_nGroup);
    PutTag("ly", m_nLayer);
    PutTag("lt", m_nLineType);
    PutTag("lc", m_nColour);
    PutTag("lw", m_nWidth);
    BodyRun(m_rand.Between(2, 10));
    while (m_out.Written() < nTarget) {
      if (m_rand.Chance(4))
        MessageBlock();
      else {
        AttributeChange();
        BodyRun(m_rand.Between(2, 10));
      }
    }
  }

private:
  void PutTag(std::string_view tag, std::int32_t n) {
    m_out.Put(tag);
    m_out.Put(' ');
    m_out.PutInt(n);
    m_out.EndLine();
  }

  // With the chance given (in percent), an attribute line of the tag with a
  // number from nLow to nHigh, kept in *pnKept when given; whether it came.
  bool MaybeTag(std::uint32_t nChance, std::string_view tag, std::int32_t nLow, std::int32_t nHigh,
                std::int32_t* pnKept = nullptr) {
    if (!m_rand.Chance(nChance))
      return false;
    const std::int32_t n = m_rand.Between(nLow, nHigh);
    if (pnKept)
      *pnKept = n;
    PutTag(tag, n);
    return true;
  }

  // One to a few attribute lines; the layer changes most often, the layer
  // group less, the drawing attributes now and then.
  void AttributeChange() {
    bool bAny = MaybeTag(20, "lg", 1, 16, &m_nGroup);
    if (bAny || m_rand.Chance(70)) {
      if (m_rand.Chance(40))
        m_nLayer = (m_nLayer + (m_rand.Chance(50) ? 1 : 15)) % 16;  // the next layer up or down
      else
        m_nLayer = m_rand.Between(0, 15);
      PutTag("ly", m_nLayer);
      bAny = true;
    }
    // Each asked in turn, whatever came before: the sequence of draws is the input.
    bAny |= MaybeTag(20, "lt", 1, 9, &m_nLineType);
    bAny |= MaybeTag(30, "lc", 1, 9, &m_nColour);
    bAny |= MaybeTag(10, "lw", 1, 5, &m_nWidth);
    bAny |= MaybeTag(4, "pn", 1, 9);
    bAny |= MaybeTag(3, "cc", 0, 1);
    bAny |= MaybeTag(3, "cn", 0, 99);
    bAny |= MaybeTag(1, "cn12345", 0, 9);
    if (!bAny) {
      m_nColour = m_rand.Between(1, 9);
      PutTag("lc", m_nColour);
    }
  }

  void BodyRun(std::int32_t nLines) {
    for (std::int32_t i = 0; i < nLines; ++i)
      BodyLine();
  }

  void BodyLine() {
    const std::uint32_t r = m_rand.Below(100);
    if (r < 62)
      Segment();
    else if (r < 84)
      Arc();
    else if (r < 93)
      Point();
    else
      TextLine();
  }

  // A segment from the pen's position, in whole units: "x1 y1 x2 y2".
  void Segment() {
    Wander();
    const std::int64_t x2 = m_nX + m_rand.Between(-4000, 4000);
    const std::int64_t y2 = m_nY + m_rand.Between(-4000, 4000);
    m_out.PutInt(m_nX);
    m_out.Put(' ');
    m_out.PutInt(m_nY);
    m_out.Put(' ');
    m_out.PutInt(x2);
    m_out.Put(' ');
    m_out.PutInt(y2);
    m_out.EndLine();
    m_nX = x2;
    m_nY = y2;
  }

  // An arc or circle in decimals: centre, radius, then start and end angle,
  // flattening and tilt as far as the figure needs them (4 to 8 numbers).
  void Arc() {
    Wander();
    const int nCount = m_rand.Between(4, 8);
    m_out.PutFixed(m_nX * 1000 + m_rand.Between(0, 999), 3);
    m_out.Put(' ');
    m_out.PutFixed(m_nY * 1000 + m_rand.Between(0, 999), 3);
    m_out.Put(' ');
    m_out.PutFixed(m_rand.Between(1000, 2500000), 3);  // radius
    for (int i = 3; i < nCount; ++i) {
      m_out.Put(' ');
      if (i == 5)
        m_out.PutFixed(m_rand.Between(100, 1000), 3);  // flattening
      else
        m_out.PutFixed(m_rand.Between(-36000000, 36000000), 5);  // degrees
    }
    m_out.EndLine();
  }

  // A point mark: "x y" with kind and size.
  void Point() {
    Wander();
    m_out.PutFixed(m_nX * 10 + m_rand.Between(0, 9), 1);
    m_out.Put(' ');
    m_out.PutFixed(m_nY * 10 + m_rand.Between(0, 9), 1);
    m_out.Put(' ');
    m_out.PutInt(m_rand.Between(0, 9));
    m_out.Put(' ');
    m_out.PutInt(m_rand.Between(1, 50));
    m_out.EndLine();
  }

  // A text figure: "ch x y dx dy" and the text, Shift_JIS with ASCII digits.
  void TextLine() {
    Wander();
    m_out.Put("ch ");
    m_out.PutFixed(m_nX * 10, 1);
    m_out.Put(' ');
    m_out.PutFixed(m_nY * 10, 1);
    m_out.Put(' ');
    m_out.PutInt(m_rand.Between(1, 100));
    m_out.Put(" 0 \"");
    PutPhrase();
    m_out.EndLine();
  }

  void PutPhrase() {
    const int nWords = m_rand.Between(1, 4);
    for (int i = 0; i < nWords; ++i) {
      m_out.Put(kWords[m_rand.Below(kWordCount)]);
      if (m_rand.Chance(20)) {
        m_out.Put(' ');
        m_out.PutInt(m_rand.Between(1, 9999));
      }
    }
  }

  // A note: a message line (often bare "msg" or "msz"), its Japanese text and
  // a few figures, sometimes with a layer change inside, closed by "#".
  void MessageBlock() {
    const std::uint32_t r = m_rand.Below(100);
    if (r < 35)
      m_out.Line("msg");
    else if (r < 50)
      m_out.Line("msz");
    else {
      m_out.Put("msg ");
      PutPhrase();
      m_out.EndLine();
    }
    const int nText = m_rand.Between(1, 3);
    for (int i = 0; i < nText; ++i) {
      PutPhrase();
      m_out.EndLine();
    }
    const int nFigures = m_rand.Between(1, 5);
    for (int i = 0; i < nFigures; ++i) {
      if (i > 0 && m_rand.Chance(10)) {
        m_nLayer = m_rand.Between(0, 15);
        PutTag("ly", m_nLayer);
      }
      BodyLine();
    }
    m_out.Line("#");
  }

  // The pen jumps to another part of the sheet now and then.
  void Wander() {
    if (m_rand.Chance(15)) {
      m_nX = m_rand.Between(0, 840000);
      m_nY = m_rand.Between(0, 594000);
    }
  }

  COutput& m_out;
  CRandom m_rand;
  std::int32_t m_nGroup = 1;     // layer group in force
  std::int32_t m_nLayer = 0;     // layer in force
  std::int32_t m_nLineType = 1;  // line type in force
  std::int32_t m_nColour = 1;    // colour in force
  std::int32_t m_nWidth = 1;     // line width in force
  std::int64_t m_nX = 10000;     // pen position
  std::int64_t m_nY = 10000;
};

// Groups of "lg", "ly" and one segment, with the given keys in order.
void WriteKeyedGroups(COutput& out, const std::vector<std::int32_t>& keys, std::uint64_t nSeed) {
  CRandom rand(nSeed);
  out.Line("hd");
  out.Line("#");
  for (std::int32_t nKey : keys) {
    // Key = 100 * lg + ly; ly stays in 0 .. 99 so the lines read naturally.
    std::int32_t g = nKey / 100;
    std::int32_t y = nKey % 100;
    if (y < 0) {
      y += 100;
      g -= 1;
    }
    out.Put("lg ");
    out.PutInt(g);
    out.EndLine();
    out.Put("ly ");
    out.PutInt(y);
    out.EndLine();
    const std::int32_t x = rand.Between(0, 840000);
    const std::int32_t yy = rand.Between(0, 594000);
    out.PutInt(x);
    out.Put(' ');
    out.PutInt(yy);
    out.Put(' ');
    out.PutInt(x + rand.Between(-4000, 4000));
    out.Put(' ');
    out.PutInt(yy + rand.Between(-4000, 4000));
    out.EndLine();
  }
}

[[noreturn]] void Usage() {
  std::fputs(
      "usage: kem_generate_input SIZE [SEED] [crlf|lf] [-o PATH] [--pieces PATH]\n"
      "       kem_generate_input --killer [GROUPS] [crlf|lf] [-o PATH] [--pieces PATH]\n"
      "       kem_generate_input --shuffled [GROUPS] [SEED] [crlf|lf] [-o PATH] [--pieces PATH]\n"
      "SIZE in bytes, with an optional suffix k, M or G (powers of 1000).\n",
      stderr);
  std::exit(2);
}

std::uint64_t ParseCount(const std::string& s) {
  std::uint64_t n = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), n);
  if (r.ec != std::errc() || r.ptr == s.data())
    Usage();
  std::string_view rest(r.ptr, static_cast<std::size_t>(s.data() + s.size() - r.ptr));
  if (rest.empty())
    return n;
  if (rest == "k" || rest == "K")
    return n * 1000;
  if (rest == "M")
    return n * 1000 * 1000;
  if (rest == "G")
    return n * 1000 * 1000 * 1000;
  Usage();
}

}  // namespace

int main(int argc, char** argv) {
  enum class Mode { kDrawing, kKiller, kShuffled } mode = Mode::kDrawing;
  std::vector<std::string> positional;
  std::string path;
  std::string piecesPath;
  bool bCrLf = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc)
      path = argv[++i];
    else if (a == "--pieces" && i + 1 < argc)
      piecesPath = argv[++i];
    else if (a == "--killer")
      mode = Mode::kKiller;
    else if (a == "--shuffled")
      mode = Mode::kShuffled;
    else if (a == "crlf")
      bCrLf = true;
    else if (a == "lf")
      bCrLf = false;
    else if (a == "-h" || a == "--help" || (!a.empty() && a[0] == '-'))
      Usage();
    else
      positional.push_back(a);
  }

  if (!piecesPath.empty() && !bCrLf) {
    std::fputs("kem_generate_input: --pieces needs CR LF line ends\n", stderr);
    return 2;
  }

  int fd = STDOUT_FILENO;
  if (!path.empty()) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
      std::fprintf(stderr, "kem_generate_input: %s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
  }

  std::unique_ptr<kem_bench::CPieceList> pPieces;
  if (!piecesPath.empty())
    pPieces = std::make_unique<kem_bench::CPieceList>();
  std::uint64_t nWritten = 0;
  {
    COutput out(fd, bCrLf, pPieces.get());
    if (mode == Mode::kDrawing) {
      if (positional.empty() || positional.size() > 2)
        Usage();
      const std::uint64_t nSize = ParseCount(positional[0]);
      const std::uint64_t nSeed = positional.size() > 1 ? ParseCount(positional[1]) : 1;
      CDrawingWriter(out, nSeed).Write(nSize);
    } else {
      if (positional.size() > 2 || (mode == Mode::kKiller && positional.size() > 1))
        Usage();
      const std::uint64_t nGroups = positional.empty() ? 1000000 : ParseCount(positional[0]);
      if (nGroups == 0 || nGroups > 20000000)
        Usage();
      // The reader opens a group with key 100 before the first attribute
      // line; the sequence it sorts is that group followed by ours.
      std::vector<std::int32_t> keys;
      if (mode == Mode::kKiller) {
        keys = kem_bench::KillerKeys(static_cast<std::size_t>(nGroups) + 1);
      } else {
        keys.resize(static_cast<std::size_t>(nGroups) + 1);
        for (std::size_t i = 0; i < keys.size(); ++i)
          keys[i] = static_cast<std::int32_t>(i);
        CRandom rand(positional.size() > 1 ? ParseCount(positional[1]) : 1);
        for (std::size_t i = keys.size() - 1; i > 1; --i)  // position 0 stays the reader's own group
          std::swap(keys[i], keys[1 + rand.Below(static_cast<std::uint32_t>(i))]);
      }
      // Position 0 holds key 0 and stands for the reader's group of key 100.
      keys.erase(keys.begin());
      for (auto& k : keys)
        k += 100;
      WriteKeyedGroups(out, keys, 7);
    }
    nWritten = out.Written();
  }
  if (fd != STDOUT_FILENO && ::close(fd) != 0) {
    std::fprintf(stderr, "kem_generate_input: %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  if (pPieces)
    pPieces->Write(piecesPath, nWritten);
  return 0;
}
