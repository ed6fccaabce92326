#include "bench/piece_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "bench/piece_format.h"
#include "engine/sort_groups.h"

namespace kem_bench {
namespace {

// The number kem reads from an "lg" or "ly" line for the key: the text after
// the line's first two bytes as a signed decimal (wrapping at 32 bits), or
// 10 to 15 for a text that is exactly one of "a" to "f".
std::int32_t KeyValue(std::string_view line) {
  const std::string_view text = line.size() > 2 ? line.substr(2) : std::string_view();
  const std::string_view digits = text.substr(0, 99);
  std::size_t i = 0;
  while (i < digits.size() && (digits[i] == ' ' || (digits[i] >= '\t' && digits[i] <= '\r')))
    ++i;
  bool bNegative = false;
  if (i < digits.size() && (digits[i] == '-' || digits[i] == '+'))
    bNegative = digits[i++] == '-';
  std::uint32_t n = 0;
  for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i)
    n = n * 10 + static_cast<std::uint32_t>(digits[i] - '0');
  if (bNegative)
    n = 0 - n;
  if (n != 0)
    return static_cast<std::int32_t>(n);
  if (text.size() == 1 && text[0] >= 'a' && text[0] <= 'f')
    return 10 + (text[0] - 'a');
  return 0;
}

enum class Kind { Ignored, Attribute, Message, Reset, Body };

struct CClass {
  Kind m_kind;
  int m_nSlot;  // 0 to 8 for attribute lines, 9 for message and reset lines
};

// The kind of a line, from the leading bytes of its first token (the first
// run of bytes between spaces).
CClass Classify(std::string_view line) {
  const std::size_t b = line.find_first_not_of(' ');
  std::string_view token = b == std::string_view::npos ? std::string_view() : line.substr(b);
  token = token.substr(0, token.find(' '));
  auto starts = [&](std::string_view tag) { return token.substr(0, tag.size()) == tag; };
  if (starts("h"))
    return {Kind::Ignored, -1};
  constexpr std::string_view kTags[] = {"lg", "ly", "lt", "lc", "cn", "cn", "cc", "pn", "lw"};
  for (int nSlot = 0; nSlot < 9; ++nSlot) {
    if (starts(kTags[nSlot])) {
      if (nSlot == 4 && token.size() > 4)
        nSlot = 5;  // the long "cn" tag has a slot of its own
      return {Kind::Attribute, nSlot};
    }
  }
  if (starts("msg") || starts("msz"))
    return {Kind::Message, 9};
  if (starts("#"))
    return {Kind::Reset, 9};
  return {Kind::Body, -1};
}

// The piece list as it is written: buffered, its piece count put in place
// at the end.
class CListFile {
public:
  explicit CListFile(const std::string& path) : m_path(path) {
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
      Fail(errno);
    m_buf.assign(kPieceMagic, sizeof kPieceMagic);
  }
  CListFile(const CListFile&) = delete;
  CListFile& operator=(const CListFile&) = delete;

  void Put(std::uint64_t n) {
    for (int i = 0; i < 8; ++i)
      m_buf.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
    if (m_buf.size() >= (1 << 20))
      Flush();
  }

  // Writes out the rest, and the piece count into the header.
  void Finish(std::uint64_t nPieces) {
    Flush();
    char count[8];
    for (int i = 0; i < 8; ++i)
      count[i] = static_cast<char>((nPieces >> (8 * i)) & 0xff);
    if (::pwrite(m_fd, count, sizeof count, 16) != static_cast<ssize_t>(sizeof count))
      Fail(errno);
    if (::close(m_fd) != 0)
      Fail(errno);
  }

private:
  void Flush() {
    for (std::size_t nDone = 0; nDone < m_buf.size();) {
      const ssize_t n = ::write(m_fd, m_buf.data() + nDone, m_buf.size() - nDone);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        Fail(n < 0 ? errno : ENOSPC);
      nDone += static_cast<std::size_t>(n);
    }
    m_buf.clear();
  }

  [[noreturn]] void Fail(int nErrno) const {
    std::fprintf(stderr, "kem_generate_input: %s: %s\n", m_path.c_str(), std::strerror(nErrno));
    std::exit(1);
  }

  std::string m_path;
  int m_fd;
  std::string m_buf;  // what is not yet written
};

}  // namespace

CPieceList::CPieceList() {
  m_texts.push_back({0, 0, 0, false});  // kEmpty
  m_current.m_nKey = 100;               // the reader's group before the first commit
  m_current.m_nFirstRun = 0;
}

void CPieceList::Refuse(const char* why) {
  std::fprintf(stderr, "kem_generate_input: no piece list: %s\n", why);
  std::exit(1);
}

std::uint32_t CPieceList::Intern(std::string_view text, std::uint64_t nOffset, std::uint64_t nLength) {
  auto [it, bNew] = m_ids.try_emplace(std::string(text), static_cast<std::uint32_t>(m_texts.size()));
  if (bNew)
    m_texts.push_back({nOffset, nLength, KeyValue(text), text == "msg" || text == "msz"});
  return it->second;
}

void CPieceList::AddBody(std::uint64_t nOffset, std::uint64_t nLength) {
  // A line right after the group's previous body line extends its run.
  if (m_bodyRuns.size() > m_current.m_nFirstRun) {
    std::uint64_t& last = m_bodyRuns.back();
    if (PieceOffset(last) + PieceLength(last) == nOffset && PieceLength(last) + nLength <= kPieceMaxLength) {
      last += nLength;
      return;
    }
  }
  m_bodyRuns.push_back(PackPiece(nOffset, nLength));
}

void CPieceList::Commit() {
  m_groups.push_back(m_current);
  std::copy(std::begin(m_cur), std::end(m_cur), m_current.m_attr);
  const auto g = static_cast<std::uint32_t>(m_texts[m_cur[0]].m_nValue);
  const auto y = static_cast<std::uint32_t>(m_texts[m_cur[1]].m_nValue);
  m_current.m_nKey = static_cast<std::int32_t>(100 * g + y);
  m_current.m_nFirstRun = m_bodyRuns.size();
}

void CPieceList::Line(std::string_view text, std::uint64_t nOffset, std::uint64_t nLength) {
  if (nLength != text.size() + 2)
    Refuse("it needs CR LF line ends");
  if (nLength > kPieceMaxLength || nOffset + nLength > kPieceMaxOffset)
    Refuse("a line or the input is too long");
  if (text.find('\x1a') != std::string_view::npos)
    Refuse("the input holds a 0x1A byte");
  if (text == "hd" && m_nHeaderOffset == UINT64_MAX)
    m_nHeaderOffset = nOffset;
  if (text == "#" && m_nHashOffset == UINT64_MAX)
    m_nHashOffset = nOffset;

  const CClass c = Classify(text);
  switch (c.m_kind) {
    case Kind::Ignored:
      return;
    case Kind::Attribute: {
      const std::uint32_t id = Intern(text, nOffset, nLength);
      if (m_first[c.m_nSlot] == kEmpty)
        m_first[c.m_nSlot] = id;
      m_cur[c.m_nSlot] = id;
      m_bAttrChanged = true;
      return;
    }
    case Kind::Message:
      m_cur[kMessageSlot] = Intern(text, nOffset, nLength);
      m_nMsgState = 1;
      return;
    case Kind::Reset:
      if (m_first[kMessageSlot] == kEmpty) {
        m_first[kMessageSlot] = Intern(text, nOffset, nLength);
      } else {
        m_cur[kMessageSlot] = kEmpty;
        m_nMsgState = 0;
        m_bAttrChanged = true;
      }
      return;
    case Kind::Body:
      break;
  }
  // A new group, a refresh of a message block's group, or neither.
  if (m_nMsgState == 2) {
    if (m_bAttrChanged)
      std::copy(std::begin(m_cur), std::end(m_cur), m_current.m_attr);
  } else if (m_bAttrChanged || m_nMsgState == 1) {
    Commit();
    if (m_nMsgState == 0)
      m_bAttrChanged = false;
    else
      m_nMsgState = 2;
  }
  AddBody(nOffset, nLength);
}

void CPieceList::Write(const std::string& path, std::uint64_t nInputSize) {
  if (m_nHeaderOffset == UINT64_MAX || m_nHashOffset == UINT64_MAX)
    Refuse("the input has no line \"hd\" or no line \"#\"");
  m_groups.push_back(m_current);
  const std::uint64_t nRunsEnd = m_bodyRuns.size();

  // kem's own ordering, so that groups with equal keys come out where kem puts them.
  std::vector<CSortEntry> order(m_groups.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = {m_groups[i].m_nKey, static_cast<std::uint32_t>(i)};
  ArrangeByKey(order.data(), order.data() + order.size());

  CListFile file(path);
  file.Put(nInputSize);
  file.Put(0);  // the number of pieces, filled in at the end
  // kem's writer, recording where each line it writes lies in the input.
  std::uint64_t nPieces = 0;
  std::uint64_t pending = 0;  // the last piece, while the next may extend it
  auto add = [&](std::uint64_t nOffset, std::uint64_t nLength) {
    if (pending != 0 && PieceOffset(pending) + PieceLength(pending) == nOffset &&
        PieceLength(pending) + nLength <= kPieceMaxLength) {
      pending += nLength;
      return;
    }
    if (pending != 0) {
      file.Put(pending);
      ++nPieces;
    }
    pending = PackPiece(nOffset, nLength);
  };
  auto addText = [&](std::uint32_t id) { add(m_texts[id].m_nOffset, m_texts[id].m_nLength); };

  add(m_nHeaderOffset, 4);
  std::uint32_t running[kSlots];
  std::copy(std::begin(m_groups.front().m_attr), std::end(m_groups.front().m_attr), running);
  for (std::uint32_t id : running)
    if (id != kEmpty)
      addText(id);
  for (const CSortEntry& e : order) {
    const CGroup& group = m_groups[e.m_nIndex];
    for (int nSlot = 0; nSlot < kSlots; ++nSlot) {
      if (group.m_attr[nSlot] != running[nSlot]) {
        running[nSlot] = group.m_attr[nSlot];
        if (running[nSlot] != kEmpty)
          addText(running[nSlot]);
      }
    }
    const std::uint64_t nEnd = e.m_nIndex + 1 < m_groups.size() ? m_groups[e.m_nIndex + 1].m_nFirstRun : nRunsEnd;
    for (std::uint64_t r = group.m_nFirstRun; r < nEnd; ++r)
      add(PieceOffset(m_bodyRuns[r]), PieceLength(m_bodyRuns[r]));
    if (m_texts[running[kMessageSlot]].m_bClosesBlock) {
      add(m_nHashOffset, 3);
      running[kMessageSlot] = kEmpty;
    }
  }
  for (int nSlot = 0; nSlot < kMessageSlot; ++nSlot)
    if (m_first[nSlot] != kEmpty)
      addText(m_first[nSlot]);
  file.Put(pending);
  file.Finish(nPieces + 1);
}

}  // namespace kem_bench
