#include <utility>

#include "engine/go1.h"
#include "framework/core/stdio_file.h"

namespace {

void WriteLine(CStdioFile& file, const CString& strLine) {
  file.WriteString(strLine.View());
  file.WriteString("\n");
}

}  // namespace

void Go1::WriteOutput() {
  CStdioFile file("jwc_temp.txt", CFile::modeCreate | CFile::modeWrite);
  file.WriteString("hd\n");

  // The first group's attribute lines seed the running state.
  if (!m_groups.empty()) {
    m_strCur = m_groups.front().m_strAttr;
    for (int nSlot = 0; nSlot < kSlotCount; ++nSlot)
      if (!std::as_const(m_strCur)[nSlot].IsEmpty())
        WriteLine(file, std::as_const(m_strCur)[nSlot]);
  }

  for (const CLineGroup& group : m_groups) {
    // Lines that differ from the running state are written unless empty;
    // afterwards the running state equals the group's lines.
    if (!group.m_strAttr.SharesWith(m_strCur)) {
      for (int nSlot = 0; nSlot < kSlotCount; ++nSlot) {
        const CString& strLine = group.m_strAttr[nSlot];
        if (strLine != std::as_const(m_strCur)[nSlot] && !strLine.IsEmpty())
          WriteLine(file, strLine);
      }
      m_strCur = group.m_strAttr;
    }
    file.WriteString(group.GetLinesText());
    const CString& strMessage = std::as_const(m_strCur)[kMessageSlot];
    if (strMessage == "msg" || strMessage == "msz") {
      file.WriteString("#\n");
      m_strCur[kMessageSlot].Empty();
    }
  }

  for (int nSlot = 0; nSlot < kMessageSlot; ++nSlot)
    if (!std::as_const(m_strFirst)[nSlot].IsEmpty())
      WriteLine(file, std::as_const(m_strFirst)[nSlot]);
  file.Close();
}
