// The main routine of a test program that drives windows on the headless
// window system: GoogleTest inside a UiTestShell, no toolkit and no display,
// with the program's TestResources().
#include <gtest/gtest.h>

#include "framework/ui/headless/headless_window_system.h"
#include "support/ui_test_shell.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  UiTestShell shell(argv[0], TestResources(), AfxHeadlessWindowSystem());
  if (!shell.Started())
    return 2;
  return RUN_ALL_TESTS();
}
