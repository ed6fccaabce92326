#include "engine/line_list.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/core/bulk_memory.h"
#include "framework/core/exceptions.h"

// An append-only byte store in one bulk block that grows in place (or moves
// without copying), so growth never needs a second copy of the bytes in
// memory. Shared by reference count.
class CLineStore {
public:
  static CLineStore* Create(std::size_t nCapacity) {
    auto* pStore = new CLineStore;
    try {
      pStore->Reserve(nCapacity);
    } catch (...) {
      delete pStore;
      throw;
    }
    return pStore;
  }

  void AddRef() noexcept { ++m_nRefs; }
  void Release() noexcept {
    if (--m_nRefs == 0)
      delete this;
  }

  const char* Base() const noexcept { return m_block.Data(); }
  std::uint64_t Size() const noexcept { return m_nSize; }

  // Makes room for nMore bytes at the end; may move the store.
  void Reserve(std::uint64_t nMore) {
    if (m_block.Size() - m_nSize >= nMore)
      return;
    const std::uint64_t need = m_nSize + nMore;
    if (need < m_nSize)
      AfxThrowMemoryException();
    std::uint64_t capacity = std::max<std::uint64_t>(m_block.Size(), kMinCapacity);
    while (capacity < need)
      capacity = capacity * 2 > capacity ? capacity * 2 : need;
    try {
      m_block.Resize(capacity);
    } catch (const CMemoryException&) {
      // Doubling may not fit under an address-space limit when the exact need does.
      if (capacity == need)
        throw;
      m_block.Resize(need);
    }
  }

  // Appends bytes. REQUIRES: Reserve made room for them.
  void Append(const char* p, std::size_t n) noexcept {
    std::memcpy(m_block.Data() + m_nSize, p, n);
    m_nSize += n;
  }
  // Appends a copy of bytes already in the store. REQUIRES: Reserve made room.
  void AppendOwn(std::uint64_t nBegin, std::uint64_t nEnd) noexcept {
    std::memcpy(m_block.Data() + m_nSize, m_block.Data() + nBegin, nEnd - nBegin);
    m_nSize += nEnd - nBegin;
  }

  // Where the line at nIndex of the span starting at nBegin starts, using the
  // position of the last line looked up when it was in the same span.
  std::uint64_t LineStart(std::uint64_t nBegin, std::int64_t nIndex) noexcept {
    if (m_nCursorBegin != nBegin || m_nCursorIndex > nIndex) {
      m_nCursorBegin = nBegin;
      m_nCursorIndex = 0;
      m_nCursorOffset = nBegin;
    }
    while (m_nCursorIndex < nIndex) {
      const char* base = m_block.Data();
      const void* lf = std::memchr(base + m_nCursorOffset, '\n', m_nSize - m_nCursorOffset);
      m_nCursorOffset = static_cast<std::uint64_t>(static_cast<const char*>(lf) - base) + 1;
      ++m_nCursorIndex;
    }
    return m_nCursorOffset;
  }

private:
  static constexpr std::uint64_t kMinCapacity = 1 << 16;

  CLineStore() = default;
  ~CLineStore() = default;

  CBulkBuffer m_block;              // the bytes; its size is the capacity
  std::uint64_t m_nSize = 0;        // bytes used
  std::size_t m_nRefs = 1;          // lists using the store
  std::uint64_t m_nCursorBegin = ~std::uint64_t(0);  // span of the last lookup
  std::int64_t m_nCursorIndex = 0;                   // line index of the last lookup
  std::uint64_t m_nCursorOffset = 0;                 // where that line starts
};

CLineList::CLineList(const CLineList& other) noexcept
    : m_pStore(other.m_pStore), m_nBegin(other.m_nBegin), m_nEnd(other.m_nEnd) {
  if (m_pStore)
    m_pStore->AddRef();
}

CLineList::CLineList(CLineList&& other) noexcept
    : m_pStore(std::exchange(other.m_pStore, nullptr)),
      m_nBegin(std::exchange(other.m_nBegin, 0)),
      m_nEnd(std::exchange(other.m_nEnd, 0)) {}

CLineList& CLineList::operator=(const CLineList& other) noexcept {
  if (other.m_pStore)
    other.m_pStore->AddRef();
  if (m_pStore)
    m_pStore->Release();
  m_pStore = other.m_pStore;
  m_nBegin = other.m_nBegin;
  m_nEnd = other.m_nEnd;
  return *this;
}

CLineList& CLineList::operator=(CLineList&& other) noexcept {
  if (this != &other) {
    if (m_pStore)
      m_pStore->Release();
    m_pStore = std::exchange(other.m_pStore, nullptr);
    m_nBegin = std::exchange(other.m_nBegin, 0);
    m_nEnd = std::exchange(other.m_nEnd, 0);
  }
  return *this;
}

CLineList::~CLineList() {
  if (m_pStore)
    m_pStore->Release();
}

void CLineList::Add(std::string_view line) {
  if (!m_pStore) {
    m_pStore = CLineStore::Create(line.size() + 2);
    m_nBegin = m_nEnd = 0;
  }
  if (m_nEnd != m_pStore->Size()) {
    // Another list has added to the store since: continue on a copy of the span.
    m_pStore->Reserve(m_nEnd - m_nBegin + line.size() + 2);
    std::uint64_t begin = m_pStore->Size();
    m_pStore->AppendOwn(m_nBegin, m_nEnd);
    m_nBegin = begin;
    m_nEnd = m_pStore->Size();
  }
  m_pStore->Reserve(line.size() + 2);
  m_pStore->Append(line.data(), line.size());
  m_pStore->Append("\r\n", 2);
  m_nEnd = m_pStore->Size();
}

void CLineList::RemoveAll() noexcept {
  // The store stays, so that the next lines can go on where it ends.
  m_nBegin = m_nEnd = m_pStore ? m_pStore->Size() : 0;
}

std::int64_t CLineList::GetCount() const noexcept {
  std::string_view text = GetText();
  return std::count(text.begin(), text.end(), '\n');
}

CString CLineList::GetAt(std::int64_t nIndex) const {
  std::uint64_t start = m_pStore->LineStart(m_nBegin, nIndex);
  const char* p = m_pStore->Base() + start;
  const void* lf = std::memchr(p, '\n', m_nEnd - start);
  return CString(p, static_cast<std::size_t>(static_cast<const char*>(lf) - p) - 1);  // without CR LF
}

std::string_view CLineList::GetText() const noexcept {
  if (!m_pStore)
    return {};
  return {m_pStore->Base() + m_nBegin, static_cast<std::size_t>(m_nEnd - m_nBegin)};
}
