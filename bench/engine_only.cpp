// kem-engine-only: the conversion alone, without the application's windows,
// settings or command line. It exists to measure what the windowed start-up
// costs (bench/startup.sh); it is not installed.
#include "engine/go1.h"
#include "engine/input_error_box.h"
#include "framework/core/exceptions.h"
#include "framework/core/message_box.h"
#include "framework/core/messages.h"
#include "framework/core/process_start.h"

int main() {
  // The process made ready as the program's own start makes it.
  if (!AfxPrepareProcess())
    return 1;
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
