#include "engine/line_list.h"

#include <algorithm>
#include <cassert>

#include "framework/core/text_mode.h"

namespace {

// Calls visit with each line of a text that GetText gave (every line ends
// with CR LF and holds no LF), without its line end, until visit returns false.
template <class Visit>
void ForEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const std::size_t lf = text.find(kLineFeed);
    if (!visit(text.substr(0, lf + 1 - kLineEnd.size())))
      return;
    text.remove_prefix(lf + 1);
  }
}

}  // namespace

CLineStore& CLineList::Store() {
  if (!m_store)
    m_store = CLineStore::Create();
  return *m_store;
}

void CLineList::Add(std::string_view line) {
  assert(line.find(kLineFeed) == std::string_view::npos);
  AddBytes(Store().CopyLine(line), line.size() + kLineEnd.size(), false);
}

void CLineList::Add(const CLineRun& run) {
  assert(m_store && run.m_nOffset + run.m_nLength <= m_store->Input().Bytes().size());
  AddBytes(run.m_nOffset, run.m_nLength, run.m_bAddCrLf);
}

void CLineList::AddCopiesOf(const CLineList& other) {
  ForEachLine(other.GetText(), [this](std::string_view line) {
    Add(line);
    return true;
  });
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
      text += kLineEnd;
  }
  return text;
}

std::int64_t CLineList::GetCount() const {
  const std::string text = GetText();
  return std::count(text.begin(), text.end(), kLineFeed);
}

CString CLineList::GetAt(std::int64_t nIndex) const {
  assert(0 <= nIndex && nIndex < GetCount());
  CString strLine;
  ForEachLine(GetText(), [&](std::string_view line) {
    if (nIndex-- != 0)
      return true;
    strLine = line;
    return false;
  });
  return strLine;
}
