#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/go1.h"
#include "framework/core/part_writer.h"
#include "framework/core/stdio_file.h"
#include "framework/core/text_mode.h"
#include "framework/core/worker.h"

namespace {

// Writes a line and its line end. Attribute lines hold no LF.
void WriteLine(COutputPart& out, std::string_view line) {
  out.Append(line);
  out.Append(kLineEnd);
}

// Writes body lines: their pieces as they are, each with the line end it lacks.
void WriteLines(COutputPart& out, const CLinePieces& pieces) {
  for (std::uint64_t i = 0; i < pieces.m_nCount; ++i) {
    const CLinePiece piece = pieces.At(i);
    out.Append(pieces.m_pStore->Bytes(piece), piece.Length());
    if (piece.AddsCrLf())
      out.Append(kLineEnd);
  }
}

// A slot 9 line of exactly "msg" or "msz" is followed by a "#" line.
bool IsMessageBlockEnd(std::string_view line) { return line == "msg" || line == "msz"; }

// The running attribute state, slot by slot, as line numbers of the groups'
// table: within one table equal numbers mean equal lines.
using RunningState = std::uint32_t[kSlotCount];

// The groups' attribute lines by slot and number, looked up once before
// writing (the groups name their lines by number, and the table's strings
// take longer to reach), with the slot 9 lines after which a "#" follows.
class CAttrLineViews {
public:
  explicit CAttrLineViews(const CGroupList& groups) {
    for (int nSlot = 0; nSlot < kSlotCount; ++nSlot) {
      const std::uint32_t count = groups.GetAttrLineCount(nSlot);
      m_lines[nSlot].reserve(count + 1);
      for (std::uint32_t nLine = 0; nLine <= count; ++nLine)
        m_lines[nSlot].push_back(groups.GetAttrLine(nSlot, nLine).View());
    }
    m_bEndsBlock.resize(m_lines[kMessageSlot].size());
    for (std::size_t nLine = 0; nLine < m_lines[kMessageSlot].size(); ++nLine)
      m_bEndsBlock[nLine] = IsMessageBlockEnd(m_lines[kMessageSlot][nLine]);
  }

  std::string_view Line(int nSlot, std::uint32_t nLine) const noexcept { return m_lines[nSlot][nLine]; }
  // True for a slot 9 line that is exactly "msg" or "msz".
  bool EndsMessageBlock(std::uint32_t nLine) const noexcept { return m_bEndsBlock[nLine]; }

private:
  std::vector<std::string_view> m_lines[kSlotCount];  // line n of each slot at n; 0: empty
  std::vector<bool> m_bEndsBlock;                     // by slot 9 line number
};

// The running state after a group depends on that group alone: each of its
// lines takes the place of a different one, so the state ends as the group's
// lines, but for a slot 9 line of exactly "msg" or "msz", which its "#" line
// empties. So any run of groups can be written knowing only the group before
// it, and the output is cut into parts of this many groups that are written
// independently, on two threads for a large output. A part is small enough
// to stay in the processor's cache until the file takes it.
constexpr std::size_t kGroupsPerPart = 2048;
constexpr std::size_t kGroupsForTwoThreads = 16 * kGroupsPerPart;

void StateAfter(const CGroupList& groups, const CAttrLineViews& lines, std::size_t nIndex, RunningState& nCur) {
  groups.GetLineNumbers(nIndex, nCur);
  if (lines.EndsMessageBlock(nCur[kMessageSlot]))
    nCur[kMessageSlot] = 0;
}

// The groups of a sorted list lie scattered in memory: their records and
// lines are asked for this many groups ahead (the records twice as far).
constexpr std::size_t kLookAhead = 8;

void LookAhead(const CGroupList& groups, std::size_t nIndex, std::size_t nEnd) {
  if (nIndex + 2 * kLookAhead < nEnd)
    groups.PrefetchRecord(nIndex + 2 * kLookAhead);
  if (nIndex + kLookAhead < nEnd)
    groups.PrefetchLines(nIndex + kLookAhead);
}

// Step 4 for the groups [nFirst, nLast), from the running state nCur.
void WriteGroups(const CGroupList& groups, const CAttrLineViews& lines, std::size_t nFirst, std::size_t nLast,
                 RunningState& nCur, COutputPart& out) {
  for (std::size_t i = nFirst; i < nLast; ++i) {
    LookAhead(groups, i, nLast);
    RunningState nLines;
    groups.GetLineNumbers(i, nLines);
    // A line that differs from the running state takes its place and is
    // written unless it is empty.
    for (int nSlot = 0; nSlot < kSlotCount; ++nSlot) {
      if (nLines[nSlot] != nCur[nSlot]) {
        nCur[nSlot] = nLines[nSlot];
        if (nLines[nSlot] != 0)
          WriteLine(out, lines.Line(nSlot, nLines[nSlot]));
      }
    }
    WriteLines(out, groups.GetPieces(i));
    if (lines.EndsMessageBlock(nCur[kMessageSlot])) {
      WriteLine(out, "#");
      nCur[kMessageSlot] = 0;
    }
  }
}

// The header and the seed block: the first group's attribute lines, which
// seed the running state.
void WriteHeaderAndSeed(const CGroupList& groups, COutputPart& out) {
  WriteLine(out, "hd");
  if (groups.empty())
    return;
  RunningState nSeed;
  groups.GetLineNumbers(0, nSeed);
  for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
    if (nSeed[nSlot] != 0)
      WriteLine(out, groups.GetAttrLine(nSlot, nSeed[nSlot]));
}

// The closing block: the first-seen lines of slots 0 to 8, never slot 9.
void WriteClosingBlock(const CString (&strFirst)[kSlotCount], COutputPart& out) {
  for (int nSlot = 0; nSlot < kMessageSlot; ++nSlot)
    if (!strFirst[nSlot].IsEmpty())
      WriteLine(out, strFirst[nSlot]);
}

}  // namespace

void Go1::WriteOutput() {
  CStdioFile file("jwc_temp.txt", CFile::modeCreate | CFile::modeWrite);

  // The output in parts: the header and the seed block, the groups a part's
  // worth at a time, the closing block. A part may be produced on either
  // thread: it only reads the groups and the first-seen lines, and changes
  // no shared count.
  const CAttrLineViews lines(m_groups);
  const std::size_t nGroupParts = (m_groups.size() + kGroupsPerPart - 1) / kGroupsPerPart;
  const bool bTwoThreads = m_groups.size() >= kGroupsForTwoThreads && UsableProcessors() > 1;
  WriteParts(file, nGroupParts + 2, bTwoThreads, [&](std::size_t nPart, COutputPart& out) {
    if (nPart == 0) {
      WriteHeaderAndSeed(m_groups, out);
    } else if (nPart <= nGroupParts) {
      const std::size_t first = (nPart - 1) * kGroupsPerPart;
      const std::size_t last = std::min(first + kGroupsPerPart, m_groups.size());
      RunningState nCur;
      if (first == 0)
        m_groups.GetLineNumbers(0, nCur);  // the seed
      else
        StateAfter(m_groups, lines, first - 1, nCur);
      WriteGroups(m_groups, lines, first, last, nCur, out);
    } else {
      WriteClosingBlock(m_strFirst, out);
    }
  });

  // The body lines were copied from the input as it is now: if another
  // program has changed it since it was read, or pages it held were lost
  // under the lines, the output is the conversion of no input and must not
  // take the name. Asked once the output is on disk, right before it is named.
  const CLineStore* store = m_current.m_lines.GetStore().Get();
  if (!store) {
    file.Close();
    return;
  }
  file.Close([&input = store->Input(), nUsed = m_nInputUsed] {
    input.ThrowIfChanged();
    if (input.IntactLength() < nUsed)
      input.ThrowLost();
    // The output takes its name now: no later change matters, and nothing
    // more is read from the input, so others may have it (another run
    // waiting for it need not wait for this one's last flush).
    input.LetGoOfFile();
  });
}
