#include "engine/go1.h"
#include "engine/line_scanner.h"
#include "engine/sort_groups.h"
#include "framework/core/input_view.h"
#include "framework/core/message_box.h"
#include "framework/core/stdio_file.h"
#include "framework/core/worker.h"

namespace {

// "ファイルがありません" (the file does not exist), in code page 932: the one
// message of a failed input, whatever the cause.
constexpr std::string_view kNoFileText =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";

// Inputs from this size on are scanned on two threads when there are two
// processors; below it a second thread costs more than it saves.
constexpr std::size_t kTwoThreadsFrom = std::size_t(4) << 20;
constexpr std::size_t kLookAhead = 8;

}  // namespace

void Go1::ReadInput() {
  m_current.m_nKey = 100;
  BOOL bAttrChanged = FALSE;  // attribute or reset lines wait for a body line to start a group
  int nMsgState = 0;          // 0: no message block; 1: the next body line starts one; 2: inside one
  try {
    // Read only, text mode, no sharing; the file must exist.
    CStdioFile file("temp.txt", CFile::modeRead | CFile::shareCompat);
    // The input is held once, and the groups' body lines refer to it.
    CSharedRef<CLineStore> store = CLineStore::Create();
    store->SetInput(CInputView(file));
    m_current.m_lines = CLineList(std::move(store));
    ReadLines(bAttrChanged, nMsgState);
    m_groups.push_back(m_current);
    file.Close();
  } catch (const CFileException& e) {
    // The open names the file as given, a read or the close its full path.
    AfxMessageBox(e.m_strFileName + ": " + kNoFileText, MB_ICONERROR, 0);
    return;
  }
  SortGroups(m_groups);
}

void Go1::ReadLines(BOOL& bAttrChanged, int& nMsgState) {
  const CInputView& input = m_current.m_lines.GetStore()->Input();
  const std::string_view text = input.Bytes();
  CLineBatches batches(text, text.size() >= kTwoThreadsFrom && UsableProcessors() > 1);
  while (const CLineBatch* batch = batches.Next()) {
    // Lines are taken only from bytes that still hold the input. When part
    // of it is lost (a read failed, or the file was cut short under its
    // mapping), the whole lines before the loss are read, and then the read
    // fails there.
    if (input.HasLostBytes() || (batch->m_bTextEnds && input.IntactLength() < batch->m_nEnd)) {
      const std::uint64_t intact = input.IntactLength();
      for (CInputLine line : batch->m_lines) {
        if (!KeepLinesEndingBy(line, intact, text))
          break;
        ReadLine(line, text, bAttrChanged, nMsgState);
        m_nInputUsed = line.m_nNext;
      }
      input.ThrowLost();
    }
    const CInputLine* const lines = batch->m_lines.data();
    const std::size_t count = batch->m_lines.size();
    for (std::size_t i = 0; i < count; ++i) {
      // The lines were scanned on the other processor: ask for the text of
      // a line a few ahead (only attribute lines' text is read here).
      if (i + kLookAhead < count)
        __builtin_prefetch(text.data() + lines[i + kLookAhead].m_nOffset);
      ReadLine(lines[i], text, bAttrChanged, nMsgState);
    }
    m_nInputUsed = batch->m_nEnd;
  }
}

void Go1::ReadLine(const CInputLine& line, std::string_view text, BOOL& bAttrChanged, int& nMsgState) {
  const int nSlot = line.m_nSlot;
  switch (line.m_kind) {
    case LineKind::Ignored:
      return;
    case LineKind::Attribute: {
      const CString& strLine = m_current.m_strAttr.SharedLine(nSlot, line.Text(text));
      if (m_strFirst[nSlot].IsEmpty())
        m_strFirst[nSlot] = strLine;
      m_strCur[nSlot] = strLine;
      bAttrChanged = TRUE;
      return;
    }
    case LineKind::Message:
      m_strCur[kMessageSlot] = m_current.m_strAttr.SharedLine(nSlot, line.Text(text));
      nMsgState = 1;
      return;
    case LineKind::Reset:
      // The first reset line of the input is only remembered.
      if (m_strFirst[kMessageSlot].IsEmpty()) {
        m_strFirst[kMessageSlot] = line.Text(text);
        return;
      }
      m_strCur[kMessageSlot].Empty();
      nMsgState = 0;
      bAttrChanged = TRUE;
      return;
    case LineKind::Body:
      if (nMsgState == 1) {
        // A message line opens a group of its own.
        CommitGroup();
        nMsgState = 2;
      } else if (bAttrChanged) {
        if (nMsgState == 0) {
          CommitGroup();
          bAttrChanged = FALSE;
        } else {
          // Inside a message block the group stays one; it takes the latest
          // attribute lines but keeps its key.
          m_current.m_strAttr.Assign(m_strCur);
        }
      }
      m_current.AddLines(line.Run());
      return;
  }
}
