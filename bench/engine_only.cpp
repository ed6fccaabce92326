// kem-engine-only: the conversion alone, without the application's windows,
// settings or command line. It exists to measure what the windowed start-up
// costs (bench/startup.sh); it is not installed.
#include <clocale>
#include <csignal>

#include "engine/go1.h"
#include "framework/core/exceptions.h"
#include "framework/core/message_box.h"
#include "framework/core/messages.h"

namespace {

// Shows an input that could not be read as the program does.
class CInputErrorBox : public Go1::Reporter {
public:
  void InputNotRead(const CString& strFileName, const CString& strText) override {
    AfxMessageBox(strFileName + ": " + strText, MB_ICONERROR);
  }
};

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  std::signal(SIGXFSZ, SIG_IGN);
  AfxSetAppTitle(MessageText(MessageId::AppTitle));
  try {
    Go1 converter;
    CInputErrorBox inputErrorBox;
    converter.Convert(inputErrorBox);
  } catch (const CException& e) {
    AfxMessageBox(e.GetErrorMessage(), MB_ICONERROR);
    return 1;
  }
  return 0;
}
