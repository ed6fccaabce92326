// CLineStore: the bytes that the body lines of one input's groups refer to.
//
// The input is held once, as a CInputView, and a body line is referred to by
// where it lies in it, never copied. Lines that come from elsewhere (built
// one by one) are copied once into the store's own bytes, each followed by
// CR LF. Lists of body lines that need more than one piece keep their pieces
// here too. Nothing stored ever changes or goes away while the store lives,
// so groups share it freely; its users are counted (not thread-safe).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "framework/core/ref_ptr.h"
#include "framework/core/bulk_memory.h"
#include "framework/core/input_view.h"

// A piece of output: bytes of a store, written as they are, then a CR LF when
// the bytes lack one (a line that ended with a LF alone, or with no line end).
// Packed into 64 bits, since a large input has millions of them.
class CLinePiece {
public:
  static constexpr std::uint64_t kMaxLength = (std::uint64_t(1) << 23) - 1;  // longer runs take several pieces
  static constexpr std::uint64_t kOffsetLimit = std::uint64_t(1) << 40;

  constexpr CLinePiece() noexcept = default;
  // REQUIRES: nOffset < kOffsetLimit, nLength <= kMaxLength.
  constexpr CLinePiece(std::uint64_t nOffset, std::uint64_t nLength, bool bAddCrLf) noexcept
      : m_nBits(nOffset << 24 | nLength << 1 | (bAddCrLf ? 1 : 0)) {
    assert(nOffset < kOffsetLimit && nLength <= kMaxLength);
  }
  static constexpr CLinePiece FromBits(std::uint64_t nBits) noexcept {
    CLinePiece piece;
    piece.m_nBits = nBits;
    return piece;
  }

  constexpr std::uint64_t Offset() const noexcept { return m_nBits >> 24; }
  constexpr std::uint64_t Length() const noexcept { return (m_nBits >> 1) & kMaxLength; }
  constexpr bool AddsCrLf() const noexcept { return m_nBits & 1; }
  constexpr std::uint64_t Bits() const noexcept { return m_nBits; }

  // True when next's bytes follow this piece's in the store and both fit in
  // one piece, which then writes the same as the two.
  constexpr bool Joins(CLinePiece next) const noexcept {
    return !AddsCrLf() && Offset() + Length() == next.Offset() && Length() + next.Length() <= kMaxLength;
  }
  // The one piece that writes this piece and then next. REQUIRES: Joins(next).
  constexpr CLinePiece JoinedWith(CLinePiece next) const noexcept {
    assert(Joins(next));
    return CLinePiece(Offset(), Length() + next.Length(), next.AddsCrLf());
  }

private:
  std::uint64_t m_nBits = 0;  // offset (40 bits), length (23 bits), adds CR LF (1 bit)
};

class CLineStore {
public:
  // The size from which on an input is too large to refer to (512 GiB):
  // offsets from there on refer to the store's own bytes.
  static constexpr std::uint64_t kInputLimit = CLinePiece::kOffsetLimit / 2;

  // A store of the input (none: an empty one): offsets below the input's
  // size refer to it.
  // REQUIRES: the input is smaller than kInputLimit (checked: an input that
  // is not throws CMemoryException).
  static CRefPtr<CLineStore> Create(CInputView input = {});
  CLineStore(const CLineStore&) = delete;
  CLineStore& operator=(const CLineStore&) = delete;

  const CInputView& Input() const noexcept { return m_input; }

  // The first byte of a piece.
  const char* Bytes(CLinePiece piece) const noexcept {
    const std::uint64_t offset = piece.Offset();
    return offset < kOwnBase ? m_input.Bytes().data() + offset : m_own.Data() + (offset - kOwnBase);
  }

  // Copies the line and a CR LF into the store's own bytes; returns the
  // offset of the copy (the line's bytes, then the line end's).
  std::uint64_t CopyLine(std::string_view line);

  std::uint64_t PieceCount() const noexcept { return m_nPieces; }
  CLinePiece PieceAt(std::uint64_t nIndex) const noexcept { return Pieces()[nIndex]; }
  void AddPiece(CLinePiece piece);

private:
  friend void AddRef(CLineStore* p) noexcept { ++p->m_nUsers; }
  friend void Release(CLineStore* p) noexcept {
    if (--p->m_nUsers == 0)
      delete p;
  }

  // Own bytes lie at offsets from here on; an input must end below it.
  static constexpr std::uint64_t kOwnBase = kInputLimit;

  explicit CLineStore(CInputView input) noexcept : m_input(std::move(input)) {}
  ~CLineStore() = default;
  const CLinePiece* Pieces() const noexcept { return reinterpret_cast<const CLinePiece*>(m_pieces.Data()); }

  std::size_t m_nUsers = 1;   // values sharing the store
  CInputView m_input;         // the input, held once
  CBulkBuffer m_own;          // copied lines, each with CR LF
  std::uint64_t m_nOwnUsed = 0;  // bytes of m_own in use
  CBulkBuffer m_pieces;       // pieces of lists of more than one piece
  std::uint64_t m_nPieces = 0;   // pieces in m_pieces
};
