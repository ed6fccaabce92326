// The main routine of the tests that need windows: Qt on its offscreen
// platform whatever the developer's session has, the settings in a folder of
// their own, and the program's test resources installed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <filesystem>
#include <string>

#include "framework/ui/resources.h"
#include "framework/ui/win_app.h"
#include "ui_test_support.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::string config = (std::filesystem::temp_directory_path() / "kem-ui-test-XXXXXX").string();
  if (!mkdtemp(config.data()))
    return 2;
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  AfxSetResourceModule(&TestResourceModule());
  // The application sees no arguments: the test runner's are not its own.
  char* appArgv[] = {argv[0], nullptr};
  AfxWinInit(1, appArgv);
  int nResult = RUN_ALL_TESTS();
  AfxWinTerm();

  std::error_code ec;
  std::filesystem::remove_all(config, ec);
  return nResult;
}
