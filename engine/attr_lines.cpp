#include "engine/attr_lines.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <deque>
#include <vector>

#include "framework/core/exceptions.h"

namespace {

std::uint64_t Mix(std::uint64_t h) noexcept {
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93ull;
  h ^= h >> 32;
  return h;
}

// A fast hash of a short text, eight bytes at a time. The seed differs from
// run to run, so that no input can be made to collide on purpose.
std::uint64_t HashText(std::string_view text, std::uint64_t nSeed) noexcept {
  std::uint64_t h = nSeed ^ (text.size() * 0x9e3779b97f4a7c15ull);
  const char* p = text.data();
  std::size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = Mix(h ^ word) + word;
  }
  if (n > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, n);
    h = Mix(h ^ word) + word;
  }
  return Mix(h);
}

// An open-addressing index from a hash to a number (1 and up) of something
// kept elsewhere; the caller says which number matches.
class CNumberIndex {
public:
  template <class Matches>
  std::uint32_t Find(std::uint64_t nHash, Matches matches) const {
    if (m_entries.empty())
      return 0;
    const auto tag = static_cast<std::uint32_t>(nHash >> 32);
    for (std::size_t i = nHash & m_nMask;; i = (i + 1) & m_nMask) {
      const Entry& e = m_entries[i];
      if (e.m_nNumber == 0)
        return 0;
      if (e.m_nTag == tag && matches(e.m_nNumber))
        return e.m_nNumber;
    }
  }

  void Insert(std::uint64_t nHash, std::uint32_t nNumber) {
    if (2 * (m_nCount + 1) > m_entries.size())
      Grow();
    Place(nHash, nNumber);
    ++m_nCount;
  }

private:
  struct Entry {
    std::uint32_t m_nTag;     // the high bits of the hash
    std::uint32_t m_nNumber;  // 0: free
    std::uint64_t m_nHash;    // the whole hash, for growing
  };

  void Place(std::uint64_t nHash, std::uint32_t nNumber) {
    std::size_t i = nHash & m_nMask;
    while (m_entries[i].m_nNumber != 0)
      i = (i + 1) & m_nMask;
    m_entries[i] = {static_cast<std::uint32_t>(nHash >> 32), nNumber, nHash};
  }

  void Grow() {
    std::vector<Entry> old = std::move(m_entries);
    m_entries.assign(old.empty() ? 16 : old.size() * 2, Entry{0, 0, 0});
    m_nMask = m_entries.size() - 1;
    for (const Entry& e : old)
      if (e.m_nNumber != 0)
        Place(e.m_nHash, e.m_nNumber);
  }

  std::vector<Entry> m_entries;  // a power of two of them, at most half in use
  std::size_t m_nMask = 0;       // size - 1
  std::size_t m_nCount = 0;      // entries in use
};

const CString& EmptyLine() {
  static const CString empty;
  return empty;
}

}  // namespace

// The distinct lines of each slot of the arrays that share it, numbered from
// 1 in the order they came.
class CAttrTable {
public:
  static CRefPtr<CAttrTable> Create() { return CRefPtr<CAttrTable>(new CAttrTable); }

  const CString& Line(int nSlot, std::uint32_t nLine) const noexcept {
    return nLine ? m_slots[nSlot].m_lines[nLine - 1] : EmptyLine();
  }
  std::uint32_t LineCount(int nSlot) const noexcept { return static_cast<std::uint32_t>(m_slots[nSlot].m_lines.size()); }

  // The number of a slot's line, added when new. The line numbered last for
  // the slot is tried first, by its buffer, which the lines handed out by
  // SharedLine share.
  std::uint32_t LineNumber(int nSlot, const CString& strLine) {
    if (strLine.IsEmpty())
      return 0;
    Slot& slot = m_slots[nSlot];
    if (strLine.GetString() == slot.m_pLastChars)
      return slot.m_nLast;
    return LineNumber(nSlot, strLine.View());
  }
  std::uint32_t LineNumber(int nSlot, std::string_view line) {
    if (line.empty())
      return 0;
    Slot& slot = m_slots[nSlot];
    // A slot has few distinct lines, read again and again: the lines found
    // lately are kept by their first eight bytes and length, which for most
    // attribute lines are the whole line.
    std::uint64_t head = 0;
    std::memcpy(&head, line.data(), std::min<std::size_t>(line.size(), 8));
    Recent& recent = slot.m_recent[Mix(head ^ (line.size() * 0x9e3779b97f4a7c15ull)) % kRecent];
    std::uint32_t number = 0;
    if (recent.m_nHead == head && recent.m_nLength == line.size() &&
        (line.size() <= 8 || slot.m_lines[recent.m_nNumber - 1] == line)) {
      number = recent.m_nNumber;
    } else {
      number = Find(slot, line);
      recent = {head, static_cast<std::uint32_t>(line.size()), number};
    }
    slot.m_nLast = number;
    slot.m_pLastChars = slot.m_lines[number - 1].GetString();
    return number;
  }

private:
  friend void AddRef(CAttrTable* p) noexcept;
  friend void Release(CAttrTable* p) noexcept;

  struct Recent {
    std::uint64_t m_nHead = 0;    // the line's first eight bytes
    std::uint32_t m_nLength = 0;  // its length; 0: none
    std::uint32_t m_nNumber = 0;  // its number
  };
  static constexpr std::size_t kRecent = 64;

  struct Slot {
    std::deque<CString> m_lines;      // line n at n - 1; they never move
    CNumberIndex m_index;             // the lines by text
    Recent m_recent[kRecent];         // lines found lately, by their head
    std::uint32_t m_nLast = 0;        // the line numbered last
    const char* m_pLastChars = nullptr;  // its buffer
  };

  // The number of a line by its text, added when new.
  std::uint32_t Find(Slot& slot, std::string_view line) {
    const std::uint64_t hash = HashText(line, m_nSeed);
    std::uint32_t number = slot.m_index.Find(hash, [&](std::uint32_t n) { return slot.m_lines[n - 1] == line; });
    if (number == 0) {
      if (slot.m_lines.size() >= UINT32_MAX - 1)
        AfxThrowMemoryException();
      slot.m_lines.emplace_back(line);
      number = static_cast<std::uint32_t>(slot.m_lines.size());
      slot.m_index.Insert(hash, number);
    }
    return number;
  }

  CAttrTable() : m_nSeed(Mix(reinterpret_cast<std::uintptr_t>(this) ^ 0x2545f4914f6cdd1dull)) {}
  ~CAttrTable() = default;

  std::size_t m_nUsers = 1;      // arrays sharing the table
  const std::uint64_t m_nSeed;   // of the hashes, different in every run
  Slot m_slots[kSlotCount];      // the lines of each slot
};

void AddRef(CAttrTable* p) noexcept { ++p->m_nUsers; }

void Release(CAttrTable* p) noexcept {
  if (--p->m_nUsers == 0)
    delete p;
}

CAttrTable& CAttrLines::Table() {
  if (!m_table)
    m_table = CAttrTable::Create();
  return *m_table;
}

const CString& CAttrLines::LineIn(const CAttrTable* pTable, int nSlot, std::uint32_t nLine) noexcept {
  return nLine ? pTable->Line(nSlot, nLine) : EmptyLine();
}

std::uint32_t CAttrLines::LineCountIn(const CAttrTable* pTable, int nSlot) noexcept {
  return pTable ? pTable->LineCount(nSlot) : 0;
}

const CString& CAttrLines::operator[](int nSlot) const noexcept {
  assert(0 <= nSlot && nSlot < kSlotCount);
  return m_nLine[nSlot] ? m_table->Line(nSlot, m_nLine[nSlot]) : EmptyLine();
}

void CAttrLines::Set(int nSlot, const CString& strLine) {
  assert(0 <= nSlot && nSlot < kSlotCount);
  m_nLine[nSlot] = strLine.IsEmpty() ? 0 : Table().LineNumber(nSlot, strLine);
}

void CAttrLines::Assign(const CString (&strLines)[kSlotCount]) {
  CAttrTable& table = Table();
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    m_nLine[nSlot] = table.LineNumber(nSlot, strLines[nSlot]);
}

const CString& CAttrLines::SharedLine(int nSlot, std::string_view line) {
  CAttrTable& table = Table();
  return table.Line(nSlot, table.LineNumber(nSlot, line));
}

void CAttrLines::AssignLines(const CAttrLines& other) {
  if (m_table == other.m_table) {
    std::memcpy(m_nLine, other.m_nLine, sizeof m_nLine);
    return;
  }
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    Set(nSlot, other[nSlot]);
}

bool operator==(const CAttrLines& a, const CAttrLines& b) noexcept {
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot) {
    // Within one table a slot's line is kept once: equal numbers, equal lines.
    if (a.m_nLine[nSlot] == b.m_nLine[nSlot] && (a.m_table == b.m_table || a.m_nLine[nSlot] == 0))
      continue;
    if (a[nSlot] != b[nSlot])
      return false;
  }
  return true;
}
