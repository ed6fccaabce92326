#include "engine/go1.h"
#include "framework/core/stdio_file.h"

namespace {

// Writes an attribute line and its line end. Attribute lines hold no LF.
void WriteLine(CStdioFile& file, const CString& strLine) {
  file.WriteRawText(strLine.View());
  file.WriteRawText("\r\n");
}

}  // namespace

void Go1::WriteOutput() {
  CStdioFile file("jwc_temp.txt", CFile::modeCreate | CFile::modeWrite);
  file.WriteString("hd\n");

  // The first group's attribute lines seed the running state.
  if (!m_groups.empty()) {
    for (int nSlot = 0; nSlot < kSlotCount; ++nSlot) {
      m_strCur[nSlot] = m_groups.front().m_strAttr[nSlot];
      if (!m_strCur[nSlot].IsEmpty())
        WriteLine(file, m_strCur[nSlot]);
    }
  }

  // The groups' lines lie scattered in memory after the sort: ask for those
  // of a group a few places ahead while the current one is copied.
  constexpr int kLookAhead = 8;
  auto ahead = m_groups.begin();
  for (int i = 0; i < kLookAhead && ahead != m_groups.end(); ++i)
    ++ahead;
  for (const CLineGroup& group : m_groups) {
    if (ahead != m_groups.end()) {
      std::string_view text = ahead->GetLinesText();
      for (std::size_t nOffset = 0; nOffset < text.size() && nOffset < 256; nOffset += 64)
        __builtin_prefetch(text.data() + nOffset);
      ++ahead;
    }
    // A line that differs from the running state takes its place and is
    // written unless it is empty.
    for (int nSlot = 0; nSlot < kSlotCount; ++nSlot) {
      const CString& strLine = group.m_strAttr[nSlot];
      if (strLine != m_strCur[nSlot]) {
        m_strCur[nSlot] = strLine;
        if (!strLine.IsEmpty())
          WriteLine(file, strLine);
      }
    }
    file.WriteRawText(group.GetLinesText());
    if (m_strCur[kMessageSlot] == "msg" || m_strCur[kMessageSlot] == "msz") {
      file.WriteString("#\n");
      m_strCur[kMessageSlot].Empty();
    }
  }

  for (int nSlot = 0; nSlot < kMessageSlot; ++nSlot)
    if (!m_strFirst[nSlot].IsEmpty())
      WriteLine(file, m_strFirst[nSlot]);
  file.Close();
}
