#include "engine/attr_lines.h"

#include "engine/chunk_list.h"

#include <functional>
#include <unordered_map>
#include <utility>

// The distinct lines of the arrays that share it, numbered from 1 in the
// order they came. Lines are only added, never changed or removed, so a line
// and its number stay valid while the table lives.
class CAttrTable {
public:
  static CAttrTable* Create() { return new CAttrTable; }
  void AddRef() noexcept { ++m_nRefs; }
  void Release() noexcept {
    if (--m_nRefs == 0)
      delete this;
  }

  const CString& At(std::uint32_t nLine) const noexcept { return m_lines[nLine - 1]; }

  // The number of a line for a slot. Lines are mostly set again from the
  // very buffer they were set from before, so the numbers last found for the
  // slot and for the buffer are tried before the text is looked up.
  std::uint32_t Number(int nSlot, const CString& strLine) {
    std::uint32_t nLast = m_nLast[nSlot];
    if (nLast != 0 && At(nLast).SharesBufferWith(strLine))
      return nLast;
    std::uint32_t& nByBuffer = m_nByBuffer[(reinterpret_cast<std::uintptr_t>(strLine.GetString()) >> 4) & (kByBuffer - 1)];
    if (nByBuffer != 0 && At(nByBuffer).SharesBufferWith(strLine))
      return m_nLast[nSlot] = nByBuffer;
    std::uint32_t nLine;
    if (auto found = m_index.find(strLine.View()); found != m_index.end()) {
      nLine = found->second;
    } else {
      m_lines.push_back(strLine);
      nLine = static_cast<std::uint32_t>(m_lines.size());
      m_index.emplace(m_lines.back().View(), nLine);  // views the table's own copy
    }
    // A buffer found by text may be another one than the table's; only the
    // table's own buffers are remembered.
    if (At(nLine).SharesBufferWith(strLine))
      nByBuffer = nLine;
    return m_nLast[nSlot] = nLine;
  }

private:
  CAttrTable() = default;
  ~CAttrTable() = default;

  std::size_t m_nRefs = 1;                                   // arrays using the table
  CChunkList<CString> m_lines;                               // the lines; number n is at n - 1
  std::unordered_map<std::string_view, std::uint32_t> m_index;  // line text to number
  static constexpr std::size_t kByBuffer = 1024;  // a power of two

  std::uint32_t m_nLast[kSlotCount] = {};                    // the number each slot got last
  std::uint32_t m_nByBuffer[kByBuffer] = {};                 // numbers of recently set buffers, by address
};

namespace {

const CString& EmptyLine() {
  static const CString empty;
  return empty;
}

}  // namespace

CAttrLines::CAttrLines(const CAttrLines& other) noexcept : m_pTable(other.m_pTable) {
  if (m_pTable)
    m_pTable->AddRef();
  std::copy(std::begin(other.m_nLine), std::end(other.m_nLine), m_nLine);
}

CAttrLines::CAttrLines(CAttrLines&& other) noexcept : m_pTable(std::exchange(other.m_pTable, nullptr)) {
  std::copy(std::begin(other.m_nLine), std::end(other.m_nLine), m_nLine);
  std::fill(std::begin(other.m_nLine), std::end(other.m_nLine), 0);
}

CAttrLines& CAttrLines::operator=(const CAttrLines& other) noexcept {
  if (other.m_pTable)
    other.m_pTable->AddRef();
  if (m_pTable)
    m_pTable->Release();
  m_pTable = other.m_pTable;
  std::copy(std::begin(other.m_nLine), std::end(other.m_nLine), m_nLine);
  return *this;
}

CAttrLines& CAttrLines::operator=(CAttrLines&& other) noexcept {
  if (this != &other) {
    if (m_pTable)
      m_pTable->Release();
    m_pTable = std::exchange(other.m_pTable, nullptr);
    std::copy(std::begin(other.m_nLine), std::end(other.m_nLine), m_nLine);
    std::fill(std::begin(other.m_nLine), std::end(other.m_nLine), 0);
  }
  return *this;
}

CAttrLines::~CAttrLines() {
  if (m_pTable)
    m_pTable->Release();
}

const CString& CAttrLines::operator[](int nSlot) const noexcept {
  return m_nLine[nSlot] ? m_pTable->At(m_nLine[nSlot]) : EmptyLine();
}

void CAttrLines::Set(int nSlot, const CString& strLine) {
  if (strLine.IsEmpty()) {
    m_nLine[nSlot] = 0;
    return;
  }
  if (!m_pTable)
    m_pTable = CAttrTable::Create();
  m_nLine[nSlot] = m_pTable->Number(nSlot, strLine);
}

void CAttrLines::Assign(const CString (&strLines)[kSlotCount]) {
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    Set(nSlot, strLines[nSlot]);
}

bool operator==(const CAttrLines& a, const CAttrLines& b) noexcept {
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot) {
    // Within one table equal numbers mean equal lines.
    if (a.m_pTable == b.m_pTable && a.m_nLine[nSlot] == b.m_nLine[nSlot])
      continue;
    if (a[nSlot] != b[nSlot])
      return false;
  }
  return true;
}

CLineCache::CLineCache() : m_pLines(new CString[kEntries]) {}

CLineCache::~CLineCache() { delete[] m_pLines; }

CString CLineCache::Line(std::string_view line) {
  CString& entry = m_pLines[std::hash<std::string_view>{}(line) & (kEntries - 1)];
  if (entry != line)
    entry = line;
  return entry;
}
