#include "engine/go1.h"
#include "engine/sort_groups.h"
#include "framework/core/message_box.h"
#include "framework/core/stdio_file.h"

namespace {

// "ファイルがありません" (the file does not exist), in code page 932: the one
// message of a failed input, whatever the cause.
constexpr std::string_view kNoFileText =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";

}  // namespace

void Go1::ReadInput() {
  m_current.m_nKey = 100;
  BOOL bAttrChanged = FALSE;  // attribute or reset lines wait for a body line to start a group
  int nMsgState = 0;          // 0: no message block; 1: the next body line starts one; 2: inside one
  try {
    // Read only, text mode, no sharing; the file must exist.
    CStdioFile file("temp.txt", CFile::modeRead | CFile::shareCompat);
    std::string_view line;
    while (file.ReadLine(line))
      ReadLine(line, bAttrChanged, nMsgState);
    m_groups.push_back(m_current);
    file.Close();
  } catch (const CFileException& e) {
    // The open names the file as given, a read or the close its full path.
    AfxMessageBox(e.m_strFileName + ": " + kNoFileText, MB_ICONERROR, 0);
    return;
  }
  SortGroups(m_groups.begin(), m_groups.end());
}

void Go1::ReadLine(std::string_view line, BOOL& bAttrChanged, int& nMsgState) {
  const LineClass kind = ClassifyLine(FirstToken(line));
  switch (kind.m_kind) {
    case LineKind::Ignored:
      return;
    case LineKind::Attribute:
      if (m_strFirst[kind.m_nSlot].IsEmpty())
        m_strFirst[kind.m_nSlot] = line;
      m_strCur[kind.m_nSlot] = m_cache.Line(line);
      bAttrChanged = TRUE;
      return;
    case LineKind::Message:
      m_strCur[kMessageSlot] = m_cache.Line(line);
      nMsgState = 1;
      return;
    case LineKind::Reset:
      // The first reset line of the input is only remembered.
      if (m_strFirst[kMessageSlot].IsEmpty()) {
        m_strFirst[kMessageSlot] = line;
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
      m_current.AddLine(line);
      return;
  }
}
