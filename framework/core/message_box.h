// AfxMessageBox: shows a message to the user and waits until it is closed.
//
// How the message reaches the user is up to the installed presenter: the
// window side installs one that shows a real dialog box. Without one, the
// message is written to standard error as one line, "caption: text", in the
// system's encoding (text_codec.h: the locale's on Linux, UTF-8 on Windows),
// and counts as closed with its first button (OK). A message that cannot be
// delivered there (no standard error, or a pipe nobody reads any more) is
// dropped and the run goes on.
#pragma once

#include "framework/core/cstring.h"
#include "framework/core/types.h"

inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_ICONERROR = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONWARNING = 0x0030;
inline constexpr UINT MB_ICONINFORMATION = 0x0040;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class CMessagePresenter {
public:
  virtual ~CMessagePresenter() = default;
  // Shows the text (code page 932) with the caption and the style's buttons
  // and icon; returns the button that closed it.
  virtual int Present(const CString& strCaption, const CString& strText, UINT nType) = 0;
};

// Writes each message as one line to standard error; the answer is the
// box's first button, as if a person had pressed Enter.
class CStandardErrorPresenter : public CMessagePresenter {
public:
  int Present(const CString& strCaption, const CString& strText, UINT nType) override;
};

// Shows the message with the application's title as caption; returns the
// button that closed it. nIDHelp is the help context (unused).
int AfxMessageBox(const CString& strText, UINT nType = MB_OK, UINT nIDHelp = 0);

// Installs the presenter used from now on; nullptr brings back the standard
// error presenter. The presenter is not owned.
void AfxSetMessagePresenter(CMessagePresenter* pPresenter);

// The caption of message boxes: the application's title.
void AfxSetAppTitle(const CString& strTitle);
const CString& AfxGetAppTitle();

// Writes "caption: text" as one line to standard error in the system's encoding.
void AfxWriteMessageLine(const CString& strCaption, const CString& strText);
// The same for a UTF-8 text. Where the system takes UTF-8 (SystemTakesUtf8:
// always on Windows, in a UTF-8 or ASCII locale on Linux), with an ASCII
// caption and a text of one line, it neither converts nor allocates, so that
// it still works when the process has no file or memory to spare.
void AfxWriteMessageLineUtf8(const CString& strCaption, const char* pszUtf8Text);
