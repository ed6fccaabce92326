#include "framework/ui/qt/message_presenter.h"

#include <QMessageBox>

#include <vector>

#include "framework/ui/qt/platform.h"
#include "framework/ui/qt/qt_support.h"
#include "framework/ui/window_system.h"

int CWindowedMessagePresenter::Present(const CString& strCaption, const CString& strText, UINT nType) {
  // Once the display has gone, messages go where they go without one.
  if (!AfxQtHasDisplay())
    return m_standardError.Present(strCaption, strText, nType);
  QMessageBox box;
  box.setWindowTitle(ToQString(strCaption));
  box.setText(ToQString(strText));
  box.setTextFormat(Qt::PlainText);
  switch (nType & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  struct Answer {
    QMessageBox::StandardButton button;
    int nResult;
  };
  std::vector<Answer> answers;
  switch (nType & 0x0F) {
    case MB_OKCANCEL: answers = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: answers = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_YESNOCANCEL:
      answers = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    default: answers = {{QMessageBox::Ok, IDOK}}; break;
  }
  QMessageBox::StandardButtons buttons;
  for (const Answer& answer : answers)
    buttons |= answer.button;
  box.setStandardButtons(buttons);
  CWnd* pMainWnd = AfxGetMainWnd();
  bool bDisplayLost = false;
  {
    // The main window, while it is shown, takes no input until the box is closed.
    CModalOwner owner(pMainWnd && pMainWnd->IsWindowVisible() ? pMainWnd : nullptr);
    AfxRunModalDialog(&box, &bDisplayLost);
  }
  // The display went away before anyone answered: the message must not be lost.
  if (bDisplayLost)
    return m_standardError.Present(strCaption, strText, nType);
  QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
  for (const Answer& answer : answers)
    if (answer.button == clicked)
      return answer.nResult;
  // Closed by Escape or the close box.
  return answers.size() == 1 ? IDOK : IDCANCEL;
}
