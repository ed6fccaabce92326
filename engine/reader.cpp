#include <cassert>
#include <chrono>

#include "engine/go1.h"
#include "engine/line_scanner.h"
#include "framework/core/input_view.h"
#include "framework/core/messages.h"
#include "framework/core/stdio_file.h"
#include "framework/core/worker.h"

namespace {

// Inputs from this size on are scanned on two threads when there are two
// processors; below it a second thread costs more than it saves.
constexpr std::size_t kTwoThreadsFrom = std::size_t(4) << 20;

// The lines of a batch may have been scanned on the other processor, so
// their text is not in this one's cache: the text of the line this many
// ahead of the one being read is asked for early (of all kinds, though only
// attribute lines' text is read, since asking costs less than choosing).
constexpr std::size_t kLookAhead = 8;

// How long the reader waits for a lock that another program holds on the
// input (a producer still writing it, another run reading it) before it
// counts the input as one that cannot be opened.
constexpr std::chrono::seconds kInputLockWait{5};

inline void AskForTextAhead(std::string_view text, const CInputLine* lines, std::size_t nCount, std::size_t nIndex) {
  if (nIndex + kLookAhead < nCount)
    __builtin_prefetch(text.data() + lines[nIndex + kLookAhead].m_nOffset);
}

}  // namespace

bool Go1::ReadInput(Reporter& reporter) {
  assert(m_groups.empty() && !m_current.m_lines.GetStore());
  m_current.m_nKey = kFirstGroupKey;
  try {
    // Read only, text mode, no sharing; the file must exist.
    CStdioFile file("temp.txt", CFile::modeRead | CFile::shareCompat, kInputLockWait);
    // The input is held once, and the groups' body lines refer to it.
    m_current.m_lines = CLineList(CLineStore::Create(CInputView(file, CLineStore::kInputLimit)));
    ReadLines();
    m_groups.push_back(m_current);
    file.Close();
  } catch (const CFileException& e) {
    // An input that changed while it was read, or that is too large to
    // hold, is none to convert: the run fails without an output. So does
    // one that another run of the program still holds: that run's output is
    // not to be undone by an output of nothing.
    if (e.m_cause == CFileException::changedWhileRead || e.m_cause == CFileException::tooLarge ||
        e.m_cause == CFileException::heldByThisProgram)
      throw;
    // The open names the file as given, a read or the close its full path.
    reporter.InputNotRead(e.m_strFileName, MessageText(MessageId::NoFile));
    return false;
  }
  return true;
}

void Go1::ReadLines() {
  const CInputView& input = m_current.m_lines.GetStore()->Input();
  const std::string_view text = input.Bytes();
  CLineBatches batches(text, text.size() >= kTwoThreadsFrom && UsableProcessors() > 1);
  while (const CLineBatch* batch = batches.Next()) {
    // Lines are taken only from bytes that still hold the input. When part
    // of it is lost, a file cut short (or otherwise changed) by another
    // program fails the run; after a read that failed (a device's error),
    // the whole lines before the loss are read, and then the read fails there.
    if (input.HasLostBytes() || (batch->m_bTextEnds && input.IntactLength() < batch->m_nEnd)) {
      input.ThrowIfChanged();
      const std::uint64_t intact = input.IntactLength();
      for (CInputLine line : batch->m_lines) {
        if (!KeepLinesEndingBy(line, intact, text))
          break;
        ReadLine(line, text);
        m_nInputUsed = line.m_nNext;
      }
      input.ThrowLost();
    }
    const CInputLine* const lines = batch->m_lines.data();
    const std::size_t count = batch->m_lines.size();
    for (std::size_t i = 0; i < count; ++i) {
      AskForTextAhead(text, lines, count, i);
      ReadLine(lines[i], text);
    }
    m_nInputUsed = batch->m_nEnd;
  }
}

void Go1::ReadLine(const CInputLine& line, std::string_view text) {
  const int nSlot = line.m_nSlot;
  switch (line.m_kind) {
    case LineKind::Ignored:
      return;
    case LineKind::Attribute: {
      const CString& strLine = m_current.m_strAttr.SharedLine(nSlot, line.Text(text));
      if (m_strFirst[nSlot].IsEmpty())
        m_strFirst[nSlot] = strLine;
      m_strLatest[nSlot] = strLine;
      m_bAttrChanged = true;
      return;
    }
    case LineKind::Message:
      m_strLatest[kMessageSlot] = m_current.m_strAttr.SharedLine(nSlot, line.Text(text));
      m_messageBlock = MessageBlock::OpensAtBody;
      return;
    case LineKind::Reset:
      // The first reset line of the input is only remembered.
      if (m_strFirst[kMessageSlot].IsEmpty()) {
        m_strFirst[kMessageSlot] = line.Text(text);
        return;
      }
      m_strLatest[kMessageSlot].Empty();
      m_messageBlock = MessageBlock::None;
      m_bAttrChanged = true;
      return;
    case LineKind::Body:
      if (m_messageBlock == MessageBlock::OpensAtBody) {
        // A message line opens a group of its own.
        CommitGroup();
        m_messageBlock = MessageBlock::Inside;
      } else if (m_bAttrChanged) {
        if (m_messageBlock == MessageBlock::None) {
          CommitGroup();
          m_bAttrChanged = false;
        } else {
          // Inside a message block the group stays one; it takes the latest
          // attribute lines but keeps its key.
          m_current.m_strAttr.Assign(m_strLatest);
        }
      }
      m_current.AddLines(line.Run());
      return;
  }
}
