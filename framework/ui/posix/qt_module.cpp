#include "framework/ui/posix/qt_module.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "framework/core/exceptions.h"
#include "framework/core/message_box.h"
#include "framework/core/messages.h"
#include "framework/core/text_codec.h"

namespace {

// The fewest descriptors a process may open for Qt to start on a desktop,
// with the conversion's own few beside it.
constexpr rlim_t kDescriptorsForQt = 64;

// The places the module may be, in the order they are tried.
std::vector<std::filesystem::path> ModulePlaces() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !self.is_absolute())
    return {};
  std::filesystem::path folder = self.parent_path();
  return {folder / KEM_QT_MODULE_NAME, (folder / KEM_QT_MODULE_DIR / KEM_QT_MODULE_NAME).lexically_normal()};
}

void ReportNotLoaded(const std::filesystem::path& module) {
  AfxWriteMessageLine(AfxGetAppTitle(),
                      FileMessageText(TextFromSystem(module.native()), MessageText(MessageId::NoWindowSystemModule)));
}

}  // namespace

CWindowSystem* AfxLoadQtWindowSystem() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < kDescriptorsForQt) {
    AfxWriteMessageLineUtf8(AfxGetAppTitle(), MessageUtf8(MessageId::NoWindowSystem));
    std::_Exit(1);
  }
  std::vector<std::filesystem::path> places = ModulePlaces();
  if (places.empty()) {
    // Without the program's own place (no /proc) there is nowhere it may be
    // looked for: a bare name would be searched where the environment points.
    ReportNotLoaded(KEM_QT_MODULE_NAME);
    return nullptr;
  }
  std::filesystem::path module = places.back();
  for (const std::filesystem::path& place : places) {
    if (access(place.c_str(), F_OK) == 0) {
      module = place;
      break;
    }
  }
  // Every symbol is bound at once: a library or a symbol that is missing
  // fails here, not in the middle of the run. The path always has a slash,
  // so nothing is searched for it.
  if (void* pModule = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    using Entry = CWindowSystem* (*)(const char*);
    if (auto pfnEntry = reinterpret_cast<Entry>(dlsym(pModule, "KemQtWindowSystem")))
      if (CWindowSystem* pSystem = pfnEntry(KEM_BUILD_ID))
        return pSystem;
  }
  ReportNotLoaded(module);
  return nullptr;
}
