// CChunkList: an ordered, growable list of values kept in fixed-size chunks.
//
// A list of millions of small records must not copy itself as it grows, nor
// waste memory between records: the values live in chunks of 4096 taken from
// bulk memory, and stay where they are until the list is cleared. Indexing
// and iterators are random access.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "framework/core/bulk_memory.h"

template <class T>
class CChunkList {
  static constexpr std::size_t kShift = 12;
  static constexpr std::size_t kChunk = std::size_t(1) << kShift;

  template <bool bConst>
  class Iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<bConst, const T*, T*>;
    using reference = std::conditional_t<bConst, const T&, T&>;
    using List = std::conditional_t<bConst, const CChunkList, CChunkList>;

    Iterator() = default;
    Iterator(List* pList, std::size_t nIndex) : m_pList(pList), m_nIndex(nIndex) {}

    reference operator*() const { return (*m_pList)[m_nIndex]; }
    pointer operator->() const { return &(*m_pList)[m_nIndex]; }
    reference operator[](difference_type n) const { return (*m_pList)[m_nIndex + static_cast<std::size_t>(n)]; }
    Iterator& operator++() { ++m_nIndex; return *this; }
    Iterator operator++(int) { Iterator old = *this; ++m_nIndex; return old; }
    Iterator& operator--() { --m_nIndex; return *this; }
    Iterator operator--(int) { Iterator old = *this; --m_nIndex; return old; }
    Iterator& operator+=(difference_type n) { m_nIndex += static_cast<std::size_t>(n); return *this; }
    Iterator& operator-=(difference_type n) { m_nIndex -= static_cast<std::size_t>(n); return *this; }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.m_nIndex) - static_cast<difference_type>(b.m_nIndex);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_nIndex == b.m_nIndex; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.m_nIndex <=> b.m_nIndex; }

  private:
    List* m_pList = nullptr;   // the list walked
    std::size_t m_nIndex = 0;  // position in it
  };

public:
  using value_type = T;
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  CChunkList() = default;
  ~CChunkList() { clear(); }
  CChunkList(const CChunkList&) = delete;
  CChunkList& operator=(const CChunkList&) = delete;

  std::size_t size() const noexcept { return m_nSize; }
  bool empty() const noexcept { return m_nSize == 0; }
  // REQUIRES: nIndex < size().
  T& operator[](std::size_t nIndex) noexcept { return m_chunks[nIndex >> kShift][nIndex & (kChunk - 1)]; }
  const T& operator[](std::size_t nIndex) const noexcept {
    return m_chunks[nIndex >> kShift][nIndex & (kChunk - 1)];
  }
  T& front() noexcept { return (*this)[0]; }
  const T& front() const noexcept { return (*this)[0]; }
  T& back() noexcept { return (*this)[m_nSize - 1]; }
  const T& back() const noexcept { return (*this)[m_nSize - 1]; }

  iterator begin() noexcept { return {this, 0}; }
  iterator end() noexcept { return {this, m_nSize}; }
  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, m_nSize}; }

  // Appends a copy of the value.
  void push_back(const T& value) { new (Slot()) T(value), ++m_nSize; }
  void push_back(T&& value) { new (Slot()) T(std::move(value)), ++m_nSize; }

  // Removes every value; the chunks are kept for the next ones.
  void clear() noexcept {
    for (std::size_t i = m_nSize; i > 0; --i)
      (*this)[i - 1].~T();
    m_nSize = 0;
  }

private:
  // Where the next value goes, taking a new chunk when the last one is full.
  void* Slot() {
    if (m_nSize == m_chunks.size() * kChunk) {
      if (!m_pArena)
        m_pArena = std::make_unique<CBulkArena>();
      m_chunks.reserve(m_chunks.size() + 1);
      m_chunks.push_back(static_cast<T*>(m_pArena->Allocate(kChunk * sizeof(T), alignof(T))));
    }
    return &m_chunks[m_nSize >> kShift][m_nSize & (kChunk - 1)];
  }

  std::unique_ptr<CBulkArena> m_pArena;  // where the chunks come from
  std::vector<T*> m_chunks;              // the chunks, each of kChunk values
  std::size_t m_nSize = 0;               // values in the list
};
