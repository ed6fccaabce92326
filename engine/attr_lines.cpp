#include "engine/attr_lines.h"

#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "framework/core/exceptions.h"

namespace {

using LineNumbers = std::array<std::uint32_t, kSlotCount>;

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
    h = Mix(h ^ word);
  }
  if (n > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, n);
    h = Mix(h ^ word);
  }
  return Mix(h);
}

std::uint64_t HashNumbers(const LineNumbers& numbers, std::uint64_t nSeed) noexcept {
  std::uint64_t h = nSeed;
  for (std::uint32_t n : numbers)
    h = Mix(h ^ n) + n;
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
    const auto tag = static_cast<std::uint32_t>(nHash);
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
    std::uint32_t m_nTag;     // the low bits of the hash
    std::uint32_t m_nNumber;  // 0: free
    std::uint64_t m_nHash;    // the whole hash, for growing
  };

  void Place(std::uint64_t nHash, std::uint32_t nNumber) {
    std::size_t i = nHash & m_nMask;
    while (m_entries[i].m_nNumber != 0)
      i = (i + 1) & m_nMask;
    m_entries[i] = {static_cast<std::uint32_t>(nHash), nNumber, nHash};
  }

  void Grow() {
    std::vector<Entry> old = std::move(m_entries);
    m_entries.assign(old.empty() ? 64 : old.size() * 2, Entry{0, 0, 0});
    m_nMask = m_entries.size() - 1;
    for (const Entry& e : old)
      if (e.m_nNumber != 0)
        Place(e.m_nHash, e.m_nNumber);
  }

  std::vector<Entry> m_entries;  // a power of two of them, at most half in use
  std::size_t m_nMask = 0;       // size - 1
  std::size_t m_nCount = 0;      // entries in use
};

}  // namespace

// The distinct lines and sets of the arrays that share it, numbered in the
// order they came: line 0 is the empty line, set 0 the set of ten empty lines.
class CAttrTable {
public:
  static CSharedRef<CAttrTable> Create() { return CSharedRef<CAttrTable>::Adopt(new CAttrTable); }
  friend void AddUser(CAttrTable* p) noexcept;
  friend void DropUser(CAttrTable* p) noexcept;

  const CString& Line(std::uint32_t nLine) const noexcept { return m_lines[nLine]; }
  const LineNumbers& Set(std::uint32_t nSet) const noexcept { return m_sets[nSet]; }

  // The number of a line, added when new.
  std::uint32_t LineNumber(std::string_view line) {
    if (line.empty())
      return 0;
    const std::uint64_t hash = HashText(line, m_nSeed);
    if (std::uint32_t found = m_lineIndex.Find(hash, [&](std::uint32_t n) { return m_lines[n] == line; }))
      return found;
    CheckRoom(m_lines.size());
    m_lines.emplace_back(line);
    const auto number = static_cast<std::uint32_t>(m_lines.size() - 1);
    m_lineIndex.Insert(hash, number);
    return number;
  }

  // The number of a line for a slot: the line last numbered for the slot is
  // tried first, by its buffer and then by its text.
  std::uint32_t LineNumber(int nSlot, const CString& strLine) {
    if (strLine.IsEmpty())
      return 0;
    const std::uint32_t last = m_nLastLine[nSlot];
    if (m_lines[last].SharesBufferWith(strLine))
      return last;
    return m_nLastLine[nSlot] = LineNumber(strLine.View());
  }
  std::uint32_t LineNumber(int nSlot, std::string_view line) {
    if (line.empty())
      return 0;
    const std::uint32_t last = m_nLastLine[nSlot];
    if (m_lines[last] == line)
      return last;
    return m_nLastLine[nSlot] = LineNumber(line);
  }

  // The number of a set, added when new. The set found last is tried first.
  std::uint32_t SetNumber(const LineNumbers& numbers) {
    if (m_sets[m_nLastSet] == numbers)
      return m_nLastSet;
    const std::uint64_t hash = HashNumbers(numbers, m_nSeed);
    std::uint32_t number = m_setIndex.Find(hash, [&](std::uint32_t n) { return m_sets[n] == numbers; });
    if (number == 0 && numbers != LineNumbers{}) {
      CheckRoom(m_sets.size());
      m_sets.push_back(numbers);
      number = static_cast<std::uint32_t>(m_sets.size() - 1);
      m_setIndex.Insert(hash, number);
    }
    return m_nLastSet = number;
  }

private:
  CAttrTable() : m_nSeed(Mix(reinterpret_cast<std::uintptr_t>(this) ^ 0x2545f4914f6cdd1dull)) {
    m_lines.emplace_back();
    m_sets.push_back(LineNumbers{});
  }
  ~CAttrTable() = default;

  static void CheckRoom(std::size_t nUsed) {
    if (nUsed >= UINT32_MAX)
      AfxThrowMemoryException();
  }

  std::size_t m_nUsers = 1;                        // arrays sharing the table
  const std::uint64_t m_nSeed;                     // of the hashes, different in every run
  std::deque<CString> m_lines;                     // line n at n; they never move
  std::vector<LineNumbers> m_sets;                 // set n at n
  CNumberIndex m_lineIndex;                        // lines by text
  CNumberIndex m_setIndex;                         // sets by their numbers
  std::uint32_t m_nLastLine[kSlotCount] = {};      // the line numbered last for each slot
  std::uint32_t m_nLastSet = 0;                    // the set found last
};

void AddUser(CAttrTable* p) noexcept { ++p->m_nUsers; }

void DropUser(CAttrTable* p) noexcept {
  if (--p->m_nUsers == 0)
    delete p;
}

namespace {

const CString& EmptyLine() {
  static const CString empty;
  return empty;
}

}  // namespace

CAttrTable& CAttrLines::Table() {
  if (!m_table)
    m_table = CAttrTable::Create();
  return *m_table;
}

const CString& CAttrLines::operator[](int nSlot) const noexcept {
  return m_nSet ? m_table->Line(m_table->Set(m_nSet)[nSlot]) : EmptyLine();
}

void CAttrLines::Set(int nSlot, const CString& strLine) {
  if (strLine.IsEmpty() && m_nSet == 0)
    return;
  CAttrTable& table = Table();
  LineNumbers numbers = table.Set(m_nSet);
  numbers[nSlot] = table.LineNumber(nSlot, strLine);
  m_nSet = table.SetNumber(numbers);
}

void CAttrLines::Assign(const CString (&strLines)[kSlotCount]) {
  CAttrTable& table = Table();
  LineNumbers numbers;
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    numbers[nSlot] = table.LineNumber(nSlot, strLines[nSlot]);
  m_nSet = table.SetNumber(numbers);
}

const CString& CAttrLines::SharedLine(int nSlot, std::string_view line) {
  CAttrTable& table = Table();
  return table.Line(table.LineNumber(nSlot, line));
}

void CAttrLines::AssignLines(const CAttrLines& other) {
  if (m_table == other.m_table) {
    m_nSet = other.m_nSet;
    return;
  }
  m_nSet = 0;
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    Set(nSlot, other[nSlot]);
}

bool operator==(const CAttrLines& a, const CAttrLines& b) noexcept {
  // Within one table a set is kept once, so equal numbers mean equal lines.
  if (a.m_table == b.m_table || a.m_nSet == 0 || b.m_nSet == 0) {
    if (a.m_nSet == b.m_nSet)
      return true;
    if (a.m_table == b.m_table)
      return false;
  }
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    if (a[nSlot] != b[nSlot])
      return false;
  return true;
}
