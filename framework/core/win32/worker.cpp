// The processors of a run on Windows: the process's affinity mask. A process
// whose threads may run in several processor groups (more than 64 logical
// processors) has none; it may use every active processor.
#include <bit>

#include "framework/core/win32/windows_api.h"
#include "framework/core/worker.h"

unsigned UsableProcessors() {
  DWORD_PTR processMask = 0;
  DWORD_PTR systemMask = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask))
    return 1;
  const unsigned count = processMask != 0 ? static_cast<unsigned>(std::popcount(processMask))
                                          : static_cast<unsigned>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
  return count > 0 ? count : 1;
}
