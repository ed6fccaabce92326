// kem: converts "temp.txt" in the current directory into "jwc_temp.txt".
//
// The batch run: construct the converter, read, write, done. A missing or
// unreadable input is reported by the converter itself and still gives an
// output; an output that cannot be written, or memory that runs out, ends the
// run with one message and exit code 1, leaving any old output as it was.
#include <csignal>
#include <clocale>
#include <new>

#include "engine/go1.h"
#include "framework/core/exceptions.h"
#include "framework/core/message_box.h"

namespace {

// "メモリが不足しています。" (out of memory), in code page 932.
constexpr std::string_view kNoMemoryText =
    "\x83\x81\x83\x82\x83\x8a\x82\xaa\x95\x73\x91\xab\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x42";

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  // Over a file size limit a write must fail with an error, not end the process.
  std::signal(SIGXFSZ, SIG_IGN);
  AfxSetAppTitle("Kem");
  try {
    Go1 converter;
    converter.ReadInput();
    converter.WriteOutput();
  } catch (const CFileException& e) {
    AfxMessageBox(e.GetErrorMessage(), MB_ICONERROR);
    return 1;
  } catch (const CMemoryException&) {
    AfxMessageBox(CString(kNoMemoryText), MB_ICONERROR);
    return 1;
  } catch (const std::bad_alloc&) {
    AfxMessageBox(CString(kNoMemoryText), MB_ICONERROR);
    return 1;
  }
  return 0;
}
