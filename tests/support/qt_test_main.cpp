// The main routine of a test program that drives Qt's windows: GoogleTest
// inside a UiTestShell on Qt's window system and its offscreen platform,
// whatever the developer's session has, with the program's TestResources().
#include <gtest/gtest.h>
#include <stdlib.h>

#include "framework/ui/qt/qt_window_system.h"
#include "support/ui_test_shell.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  UiTestShell shell(argv[0], TestResources(), AfxQtWindowSystem());
  if (!shell.Started())
    return 2;
  return RUN_ALL_TESTS();
}
