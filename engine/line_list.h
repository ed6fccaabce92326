// CLineList: the body lines of a group, as a value.
//
// A list does not hold its lines: it holds pieces of a shared CLineStore (see
// CLinePiece). Body lines read from the input are referred to where they lie;
// body lines in a row, each ending with CR LF, are one piece, which the output
// repeats as it is. A list of one piece (the usual case) keeps that piece in
// itself; a longer list keeps its pieces in the store, and a copy of the list
// shares them: adding to a list whose pieces are not the store's last ones
// first copies its pieces (not their bytes) to the end of the store.
// Not thread-safe: lists sharing a store stay on one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/line_store.h"
#include "framework/core/cstring.h"

// Bytes of a store's input: lines to be written as they are, then a CR LF
// when the last of them has none of its own.
struct CLineRun {
  std::uint64_t m_nOffset;  // where the bytes begin in the input
  std::uint64_t m_nLength;  // how many
  bool m_bAddCrLf;          // the last line lacks its CR LF in the input
};

// The pieces of a list, read without sharing the store: they stay valid
// while the list's store lives, and several threads may read them at once.
struct CLinePieces {
  const CLineStore* m_pStore;  // holds the bytes (and the pieces of a longer list)
  std::uint64_t m_nFirst;      // see CLineList
  std::uint64_t m_nCount;      // pieces

  CLinePiece At(std::uint64_t nIndex) const noexcept {
    return m_nCount == 1 ? CLinePiece::FromBits(m_nFirst) : m_pStore->PieceAt(m_nFirst + nIndex);
  }
};

class CLineList {
public:
  // No lines; the store is made when the first line comes.
  CLineList() noexcept = default;
  // No lines, kept in the given store.
  explicit CLineList(CRefPtr<CLineStore> store) noexcept : m_store(std::move(store)) {}

  // Appends lines of the store's input. REQUIRES: the list has a store, and
  // the run lies in its input.
  void Add(const CLineRun& run);
  // Appends a copy of each line of another list (of any store), in order, in
  // time in proportion to their length.
  void AddCopiesOf(const CLineList& other);
  // Removes every line; the store stays.
  void RemoveAll() noexcept { m_nCount = 0; }

  // Line by line, for groups built by hand and for tests: the conversion
  // never calls these (it adds runs of the input and writes pieces), and
  // each call walks the lines from the first, so nothing fast may be built
  // on them.
  // Appends a copy of the line. REQUIRES: the line holds no LF.
  void Add(std::string_view line);
  // The number of lines; counted, in time in proportion to their length.
  std::int64_t GetCount() const;
  // A copy of the line at the index, 0 for the first; in time in proportion
  // to the length of the lines. REQUIRES: 0 <= nIndex < GetCount().
  CString GetAt(std::int64_t nIndex) const;
  // All lines in order, each followed by CR LF: what the output holds of them.
  std::string GetText() const;

  // The pieces, in order, and the store that holds their bytes.
  std::uint64_t GetPieceCount() const noexcept { return m_nCount; }
  CLinePiece GetPiece(std::uint64_t nIndex) const noexcept {
    return m_nCount == 1 ? CLinePiece::FromBits(m_nFirst) : m_store->PieceAt(m_nFirst + nIndex);
  }
  const CRefPtr<CLineStore>& GetStore() const noexcept { return m_store; }
  CLinePieces GetPieces() const noexcept { return {m_store.Get(), m_nFirst, m_nCount}; }

  // The list as two numbers, for compact records of lists sharing one store.
  std::uint64_t PackedFirst() const noexcept { return m_nFirst; }
  static CLineList FromPacked(CRefPtr<CLineStore> store, std::uint64_t nFirst, std::uint64_t nCount) noexcept {
    CLineList list(std::move(store));
    list.m_nFirst = nFirst;
    list.m_nCount = nCount;
    return list;
  }

private:
  // Appends the bytes at nOffset of the store, then a CR LF when bAddCrLf.
  void AddBytes(std::uint64_t nOffset, std::uint64_t nLength, bool bAddCrLf);
  void AddPiece(CLinePiece piece);
  CLineStore& Store();

  CRefPtr<CLineStore> m_store;  // holds the bytes (and the pieces of a longer list)
  std::uint64_t m_nFirst = 0;      // one piece: its bits; more: the index of the first in the store
  std::uint64_t m_nCount = 0;      // pieces
};
