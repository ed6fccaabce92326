// kem-engine-only: the conversion alone, without the application's windows,
// settings or command line. It exists to measure what the windowed start-up
// costs (bench/startup.sh); it is not installed.
#include <clocale>
#include <csignal>

#include "engine/go1.h"
#include "framework/core/exceptions.h"
#include "framework/core/message_box.h"

int main() {
  std::setlocale(LC_ALL, "");
  std::signal(SIGXFSZ, SIG_IGN);
  AfxSetAppTitle("Kem");
  try {
    Go1 converter;
    converter.ReadInput();
    converter.WriteOutput();
  } catch (const CException& e) {
    AfxMessageBox(e.GetErrorMessage(), MB_ICONERROR);
    return 1;
  }
  return 0;
}
