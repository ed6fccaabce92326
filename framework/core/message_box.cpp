#include "framework/core/message_box.h"

#include <cstdio>
#include <string>

#include "framework/core/text_codec.h"

namespace {

CMessagePresenter* g_pPresenter = nullptr;

CString& AppTitle() {
  static CString title;
  return title;
}

// Returns the answer a person would give to close a box of that style by its
// first button.
int FirstButton(UINT nType) {
  switch (nType & 0x0F) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    default: return IDOK;
  }
}

}  // namespace

void AfxWriteMessageLine(const CString& strCaption, const CString& strText) {
  std::string line;
  if (!strCaption.IsEmpty())
    line = TextToSystem(strCaption) + ": ";
  // The box may hold several lines; on one line they are joined by spaces.
  for (char ch : TextToSystem(strText))
    line.push_back(ch == '\n' || ch == '\r' ? ' ' : ch);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

int AfxMessageBox(const CString& strText, UINT nType, UINT /*nIDHelp*/) {
  if (g_pPresenter)
    return g_pPresenter->Present(AfxGetAppTitle(), strText, nType);
  AfxWriteMessageLine(AfxGetAppTitle(), strText);
  return FirstButton(nType);
}

void AfxSetMessagePresenter(CMessagePresenter* pPresenter) { g_pPresenter = pPresenter; }

void AfxSetAppTitle(const CString& strTitle) { AppTitle() = strTitle; }

const CString& AfxGetAppTitle() { return AppTitle(); }
