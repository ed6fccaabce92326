// The framework started for a program that drives Kem's windows itself (the
// window tests, the documentation tools) instead of running AfxWinMain: the
// user's locale, the window system the program names (the headless one, or
// Qt's) started with none of the program's arguments, the settings in a
// temporary folder of their own (the user's are never read or written), and
// the given resources installed. The object's end ends the window system and
// removes the folder.
#pragma once

#include <stdlib.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <system_error>

#include "framework/ui/resource_types.h"
#include "framework/ui/resources.h"
#include "framework/ui/win_app.h"
#include "framework/ui/window_system.h"

class UiTestShell {
public:
  UiTestShell(const char* pszProgram, const CResourceModule& resources, CWindowSystem& windowSystem) {
    std::setlocale(LC_ALL, "");
    std::string config = (std::filesystem::temp_directory_path() / "kem-qt-shell-XXXXXX").string();
    if (!mkdtemp(config.data()))
      return;
    m_config = config;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    AfxSetResourceModule(&resources);
    AfxUseWindowSystem(windowSystem);
    // The application sees no arguments: the caller's are not its own.
    char* appArgv[] = {const_cast<char*>(pszProgram), nullptr};
    AfxWinInit(1, appArgv);
  }
  ~UiTestShell() {
    if (!Started())
      return;
    AfxWinTerm();
    std::error_code ec;
    std::filesystem::remove_all(m_config, ec);
  }
  UiTestShell(const UiTestShell&) = delete;
  UiTestShell& operator=(const UiTestShell&) = delete;

  // false when the settings folder could not be made (errno says why): the
  // window system was not started.
  bool Started() const { return !m_config.empty(); }

private:
  std::filesystem::path m_config;  // the settings folder, $XDG_CONFIG_HOME; empty: none
};

// The resources of a test program whose main routine is ui_test_main.cpp or
// qt_test_main.cpp; each such program defines it.
const CResourceModule& TestResources();
