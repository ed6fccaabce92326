// The framework started for a program that drives Kem's windows itself (the
// window tests, the documentation tools) instead of running AfxWinMain: the
// user's locale, Qt started with none of the program's arguments, the
// settings in a temporary folder of their own (the user's are never read or
// written), and the given resources installed. The object's end ends Qt and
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

class QtTestShell {
public:
  enum class Display {
    Offscreen,  // Qt's offscreen platform, whatever the developer's session has
    Session,    // the session's display, as the program would choose it
  };

  QtTestShell(const char* pszProgram, const CResourceModule& resources, Display eDisplay) {
    std::setlocale(LC_ALL, "");
    if (eDisplay == Display::Offscreen) {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
    }
    std::string config = (std::filesystem::temp_directory_path() / "kem-qt-shell-XXXXXX").string();
    if (!mkdtemp(config.data()))
      return;
    m_config = config;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    AfxSetResourceModule(&resources);
    // The application sees no arguments: the caller's are not its own.
    char* appArgv[] = {const_cast<char*>(pszProgram), nullptr};
    AfxWinInit(1, appArgv);
  }
  ~QtTestShell() {
    if (!Started())
      return;
    AfxWinTerm();
    std::error_code ec;
    std::filesystem::remove_all(m_config, ec);
  }
  QtTestShell(const QtTestShell&) = delete;
  QtTestShell& operator=(const QtTestShell&) = delete;

  // false when the settings folder could not be made (errno says why): Qt
  // was not started.
  bool Started() const { return !m_config.empty(); }

private:
  std::filesystem::path m_config;  // the settings folder, $XDG_CONFIG_HOME; empty: none
};

// The resources of a test program whose main routine is qt_test_main.cpp;
// each such program defines it.
const CResourceModule& TestResources();
