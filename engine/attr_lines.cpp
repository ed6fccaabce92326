#include "engine/attr_lines.h"

#include <functional>
#include <utility>

namespace {

const CString& EmptyLine() {
  static const CString empty;
  return empty;
}

}  // namespace

CAttrLines::CAttrLines(const CAttrLines& other) noexcept : m_pBlock(other.m_pBlock) {
  if (m_pBlock)
    ++m_pBlock->m_nRefs;
}

CAttrLines::CAttrLines(CAttrLines&& other) noexcept : m_pBlock(std::exchange(other.m_pBlock, nullptr)) {}

CAttrLines& CAttrLines::operator=(const CAttrLines& other) noexcept {
  if (other.m_pBlock)
    ++other.m_pBlock->m_nRefs;
  Release();
  m_pBlock = other.m_pBlock;
  return *this;
}

CAttrLines& CAttrLines::operator=(CAttrLines&& other) noexcept {
  if (this != &other) {
    Release();
    m_pBlock = std::exchange(other.m_pBlock, nullptr);
  }
  return *this;
}

CAttrLines::~CAttrLines() { Release(); }

void CAttrLines::Release() noexcept {
  if (m_pBlock && --m_pBlock->m_nRefs == 0)
    delete m_pBlock;
  m_pBlock = nullptr;
}

const CString& CAttrLines::operator[](int nSlot) const noexcept {
  return m_pBlock ? m_pBlock->m_strLine[nSlot] : EmptyLine();
}

CString& CAttrLines::operator[](int nSlot) {
  if (!m_pBlock) {
    m_pBlock = new Block{1, {}};
  } else if (m_pBlock->m_nRefs > 1) {
    Block* pCopy = new Block(*m_pBlock);
    pCopy->m_nRefs = 1;
    --m_pBlock->m_nRefs;
    m_pBlock = pCopy;
  }
  return m_pBlock->m_strLine[nSlot];
}

void CAttrLines::Set(int nSlot, const CString& strLine) {
  const CAttrLines& self = *this;
  if (self[nSlot] != strLine)
    (*this)[nSlot] = strLine;
}

bool operator==(const CAttrLines& a, const CAttrLines& b) noexcept {
  if (a.SharesWith(b))
    return true;
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    if (a[nSlot] != b[nSlot])
      return false;
  return true;
}

CAttrPool::CAttrPool() : m_pLines(new CString[kEntries]), m_pArrays(new CAttrLines[kEntries]) {}

CAttrPool::~CAttrPool() {
  delete[] m_pArrays;
  delete[] m_pLines;
}

CString CAttrPool::Line(std::string_view line) {
  CString& entry = m_pLines[std::hash<std::string_view>{}(line) & (kEntries - 1)];
  if (entry != line)
    entry = line;
  return entry;
}

void CAttrPool::Share(CAttrLines& lines) {
  if (!lines.m_pBlock)
    return;
  std::size_t hash = 0;
  for (const CString& line : lines.m_pBlock->m_strLine)
    hash = hash * 31 + std::hash<std::string_view>{}(line.View());
  CAttrLines& entry = m_pArrays[hash & (kEntries - 1)];
  if (entry == lines)
    lines = entry;
  else
    entry = lines;
}
