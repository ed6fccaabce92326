// The main routine of a test program that drives windows: GoogleTest inside a
// QtTestShell on Qt's offscreen platform, with the program's TestResources().
#include <gtest/gtest.h>

#include "support/qt_test_shell.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QtTestShell shell(argv[0], TestResources(), QtTestShell::Display::Offscreen);
  if (!shell.Started())
    return 2;
  return RUN_ALL_TESTS();
}
