// Memory for buffers that grow large: the group records, the line batches,
// the output parts.
//
// Large buffers are made of the system's pages; small ones come from the
// heap, so that a small input costs no system calls for them. On Linux a
// large buffer is mapped directly and asked to be backed by huge pages where
// the system allows it: touching memory page by page costs a fault for every
// 4 KiB, and on some machines each fault is expensive; with huge pages one
// fault serves 2 MiB. It grows by moving its pages, never by copying its
// bytes. On Windows a large buffer reserves address space for 16 times its
// size and commits pages as it grows, in place; only one that outgrows that
// room is copied, once for each sixteenfold growth. Failures throw
// CMemoryException.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "framework/core/exceptions.h"

// A block of at least nBytes, zero-filled.
// REQUIRES: nBytes > 0 (checked in debug builds).
void* AllocateBulk(std::size_t nBytes);
// Grows or shrinks a block, keeping its contents; it may move. Bytes a block
// gains are zero.
void* ReallocateBulk(void* pBlock, std::size_t nOldBytes, std::size_t nNewBytes);
void FreeBulk(void* pBlock, std::size_t nBytes) noexcept;

// An owned bulk block that can grow; its contents move with it.
class CBulkBuffer {
public:
  CBulkBuffer() = default;
  ~CBulkBuffer() { FreeBulk(m_pData, m_nSize); }
  CBulkBuffer(const CBulkBuffer&) = delete;
  CBulkBuffer& operator=(const CBulkBuffer&) = delete;
  CBulkBuffer(CBulkBuffer&& other) noexcept
      : m_pData(std::exchange(other.m_pData, nullptr)), m_nSize(std::exchange(other.m_nSize, 0)) {}
  CBulkBuffer& operator=(CBulkBuffer&& other) noexcept {
    if (this != &other) {
      FreeBulk(m_pData, m_nSize);
      m_pData = std::exchange(other.m_pData, nullptr);
      m_nSize = std::exchange(other.m_nSize, 0);
    }
    return *this;
  }

  char* Data() const noexcept { return m_pData; }
  std::size_t Size() const noexcept { return m_nSize; }
  // Makes the block nBytes long, keeping the bytes that fit.
  void Resize(std::size_t nBytes) {
    m_pData = static_cast<char*>(m_pData ? ReallocateBulk(m_pData, m_nSize, nBytes) : AllocateBulk(nBytes));
    m_nSize = nBytes;
  }

private:
  char* m_pData = nullptr;  // the block; nullptr before the first Resize
  std::size_t m_nSize = 0;  // its size in bytes
};

// A growable array of trivially copyable values in one bulk block, which
// grows as bulk blocks do (above): a large block in the system's pages, a
// small one on the heap. Failures throw CMemoryException.
template <class T>
class CBulkArray {
  static_assert(std::is_trivially_copyable_v<T>);

public:
  std::size_t size() const noexcept { return m_nSize; }
  bool empty() const noexcept { return m_nSize == 0; }
  T* data() noexcept { return reinterpret_cast<T*>(m_block.Data()); }
  const T* data() const noexcept { return reinterpret_cast<const T*>(m_block.Data()); }
  T& operator[](std::size_t nIndex) noexcept { return data()[nIndex]; }
  const T& operator[](std::size_t nIndex) const noexcept { return data()[nIndex]; }
  T* begin() noexcept { return data(); }
  T* end() noexcept { return data() + m_nSize; }
  const T* begin() const noexcept { return data(); }
  const T* end() const noexcept { return data() + m_nSize; }

  void push_back(const T& value) {
    if ((m_nSize + 1) * sizeof(T) > m_block.Size())
      Grow();
    data()[m_nSize++] = value;
  }
  // Forgets the values; the memory stays for the next ones.
  void clear() noexcept { m_nSize = 0; }

private:
  static constexpr std::size_t kFirstBytes = std::size_t(4) << 10;

  void Grow() {
    const std::size_t bytes = m_block.Size() ? 2 * m_block.Size() : kFirstBytes;
    if (bytes / 2 < m_block.Size() || bytes / sizeof(T) <= m_nSize)
      AfxThrowMemoryException();
    m_block.Resize(bytes);
  }

  CBulkBuffer m_block;       // the values; its size is the capacity in bytes
  std::size_t m_nSize = 0;   // values in use
};
