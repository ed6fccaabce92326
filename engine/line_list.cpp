#include "engine/line_list.h"

#include <algorithm>
#include <cassert>

CLineStore& CLineList::Store() {
  if (!m_store)
    m_store = CLineStore::Create();
  return *m_store;
}

void CLineList::Add(std::string_view line) {
  assert(line.find('\n') == std::string_view::npos);
  AddBytes(Store().CopyLine(line), line.size() + 2, false);
}

void CLineList::Add(const CLineRun& run) {
  assert(m_store && run.m_nOffset + run.m_nLength <= m_store->Input().Bytes().size());
  AddBytes(run.m_nOffset, run.m_nLength, run.m_bAddCrLf);
}

void CLineList::AddBytes(std::uint64_t nOffset, std::uint64_t nLength, bool bAddCrLf) {
  // Bytes longer than a piece take several; only the last adds the CR LF.
  while (nLength > CLinePiece::kMaxLength) {
    AddPiece(CLinePiece(nOffset, CLinePiece::kMaxLength, false));
    nOffset += CLinePiece::kMaxLength;
    nLength -= CLinePiece::kMaxLength;
  }
  AddPiece(CLinePiece(nOffset, nLength, bAddCrLf));
}

void CLineList::AddPiece(CLinePiece piece) {
  if (piece.Length() == 0 && !piece.AddsCrLf())
    return;  // writes nothing and is no line
  if (m_nCount == 0) {
    m_nFirst = piece.Bits();
    m_nCount = 1;
    return;
  }
  CLineStore& store = Store();
  if (m_nCount == 1) {
    const CLinePiece only = CLinePiece::FromBits(m_nFirst);
    if (only.Joins(piece)) {
      m_nFirst = only.JoinedWith(piece).Bits();
      return;
    }
    m_nFirst = store.PieceCount();
    store.AddPiece(only);
  } else if (m_nFirst + m_nCount != store.PieceCount()) {
    // Another list has added pieces since: go on with a copy of ours. Pieces
    // in the store are shared, so even the last one is never extended.
    const std::uint64_t first = store.PieceCount();
    for (std::uint64_t i = 0; i < m_nCount; ++i)
      store.AddPiece(store.PieceAt(m_nFirst + i));
    m_nFirst = first;
  }
  store.AddPiece(piece);
  ++m_nCount;
}

std::string CLineList::GetText() const {
  std::string text;
  for (std::uint64_t i = 0; i < m_nCount; ++i) {
    const CLinePiece piece = GetPiece(i);
    text.append(m_store->Bytes(piece), piece.Length());
    if (piece.AddsCrLf())
      text += "\r\n";
  }
  return text;
}

std::int64_t CLineList::GetCount() const {
  const std::string text = GetText();
  return std::count(text.begin(), text.end(), '\n');
}

CString CLineList::GetAt(std::int64_t nIndex) const {
  assert(0 <= nIndex && nIndex < GetCount());
  // Every line of the text ends with CR LF, and a line holds no LF.
  const std::string text = GetText();
  std::size_t begin = 0;
  for (std::int64_t i = 0; i < nIndex; ++i)
    begin = text.find('\n', begin) + 1;
  const std::size_t lf = text.find('\n', begin);
  return CString(text.data() + begin, lf - 1 - begin);
}
