#include "engine/go1.h"
#include "framework/core/batch_writer.h"
#include "framework/core/stdio_file.h"
#include "framework/core/text_mode.h"

namespace {

// Writes a line and its line end. Attribute lines hold no LF.
void WriteLine(CBatchWriter& out, std::string_view line) {
  out.Append(line);
  out.Append(kLineEnd);
}

// Writes body lines: their pieces as they are, each with the line end it lacks.
void WriteLines(CBatchWriter& out, const CLineList& lines) {
  for (std::uint64_t i = 0; i < lines.GetPieceCount(); ++i) {
    const CLinePiece piece = lines.GetPiece(i);
    out.Append(lines.GetStore()->Bytes(piece), piece.Length());
    if (piece.AddsCrLf())
      out.Append(kLineEnd);
  }
}

// The groups of a sorted list lie scattered in memory: their records and
// lines are asked for this many groups ahead (the records twice as far).
constexpr std::size_t kLookAhead = 8;

void LookAhead(const CGroupList& groups, std::size_t nIndex) {
  if (nIndex + 2 * kLookAhead < groups.size())
    groups.PrefetchRecord(nIndex + 2 * kLookAhead);
  if (nIndex + kLookAhead < groups.size())
    groups.PrefetchLines(nIndex + kLookAhead);
}

}  // namespace

void Go1::WriteOutput() {
  CStdioFile file("jwc_temp.txt", CFile::modeCreate | CFile::modeWrite);
  CBatchWriter out(file);
  WriteLine(out, "hd");

  // The first group's attribute lines seed the running state.
  if (!m_groups.empty()) {
    const CLineGroup first = m_groups.front();
    for (int nSlot = 0; nSlot < kSlotCount; ++nSlot) {
      m_strCur[nSlot] = first.m_strAttr[nSlot];
      if (!m_strCur[nSlot].IsEmpty())
        WriteLine(out, m_strCur[nSlot]);
    }
  }

  for (std::size_t i = 0; i < m_groups.size(); ++i) {
    LookAhead(m_groups, i);
    const CLineGroup group = m_groups[i];
    // A line that differs from the running state takes its place and is
    // written unless it is empty.
    for (int nSlot = 0; nSlot < kSlotCount; ++nSlot) {
      const CString& strLine = group.m_strAttr[nSlot];
      if (strLine != m_strCur[nSlot]) {
        m_strCur[nSlot] = strLine;
        if (!strLine.IsEmpty())
          WriteLine(out, strLine);
      }
    }
    WriteLines(out, group.m_lines);
    if (m_strCur[kMessageSlot] == "msg" || m_strCur[kMessageSlot] == "msz") {
      WriteLine(out, "#");
      m_strCur[kMessageSlot].Empty();
    }
  }

  for (int nSlot = 0; nSlot < kMessageSlot; ++nSlot)
    if (!m_strFirst[nSlot].IsEmpty())
      WriteLine(out, m_strFirst[nSlot]);
  out.Finish();
  // The body lines were copied from the input as it is now: if it has been
  // cut short under them, the output is not what the input held.
  if (const CLineStore* store = m_current.m_lines.GetStore().Get();
      store && store->Input().IntactLength() < m_nInputUsed)
    store->Input().ThrowLost();
  file.Close();
}
