#include "framework/core/message_box.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "framework/core/standard_error.h"
#include "framework/core/text_codec.h"

namespace {

CMessagePresenter* g_pPresenter = nullptr;
CStandardErrorPresenter g_standardErrorPresenter;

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

// Writes the parts to standard error after what the C library still holds
// for it. A failed write (no standard error, or a reader that has gone) loses
// only this message: nothing waits for it.
void Write(std::span<const std::string_view> parts) {
  std::fflush(stderr);
  WriteStandardError(parts);
}

// Writes the line as it is.
void WriteLine(std::string line) {
  // The box may hold several lines; on one line they are joined by spaces.
  for (char& ch : line)
    if (ch == '\n' || ch == '\r')
      ch = ' ';
  line.push_back('\n');
  const std::string_view parts[] = {line};
  Write(parts);
}

}  // namespace

void AfxWriteMessageLine(const CString& strCaption, const CString& strText) {
  // One conversion for the whole line, so that it is in one encoding.
  WriteLine(TextToSystem((strCaption.IsEmpty() ? strText : strCaption + ": " + strText).View()));
}

void AfxWriteMessageLineUtf8(const CString& strCaption, const char* pszUtf8Text) {
  std::string_view caption = strCaption.View();
  std::string_view text = pszUtf8Text;
  bool bAsciiCaption = std::all_of(caption.begin(), caption.end(), [](char ch) { return (ch & 0x80) == 0; });
  if (SystemTakesUtf8() && bAsciiCaption && text.find_first_of("\r\n") == std::string_view::npos) {
    const std::string_view parts[] = {caption, caption.empty() ? "" : ": ", text, "\n"};
    Write(parts);
    return;
  }
  std::string line = caption.empty() ? std::string() : TextToUtf8(caption) + ": ";
  WriteLine(Utf8ToSystem(line + pszUtf8Text));
}

int CStandardErrorPresenter::Present(const CString& strCaption, const CString& strText, UINT nType) {
  AfxWriteMessageLine(strCaption, strText);
  return FirstButton(nType);
}

int AfxMessageBox(const CString& strText, UINT nType, UINT /*nIDHelp*/) {
  CMessagePresenter* pPresenter = g_pPresenter ? g_pPresenter : &g_standardErrorPresenter;
  return pPresenter->Present(AfxGetAppTitle(), strText, nType);
}

void AfxSetMessagePresenter(CMessagePresenter* pPresenter) { g_pPresenter = pPresenter; }

void AfxSetAppTitle(const CString& strTitle) { AppTitle() = strTitle; }

const CString& AfxGetAppTitle() { return AppTitle(); }
