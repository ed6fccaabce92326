// The start of the process on Windows: no box of the system's own, and a
// standard handle that names nothing let go while one that names a pipe
// stays.
#include "framework/core/process_start.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "framework/core/win32/windows_api.h"

TEST(ProcessStartWin32Test, TheSystemShowsNoBoxAndAStandardHandleThatNamesNothingIsLetGo) {
  HANDLE hRead = nullptr;
  HANDLE hWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&hRead, &hWrite, nullptr, 0));
  // A value no handle of this process has: far above any it has opened.
  const auto hNothing = reinterpret_cast<HANDLE>(std::uintptr_t(0x3FFFFFF0));
  const struct {
    DWORD nStream;
    HANDLE hGiven;     // what the process was given
    HANDLE hExpected;  // what it has after the start
    const char* why;
  } cases[] = {
      {STD_INPUT_HANDLE, hNothing, nullptr, "a value that names nothing is let go"},
      {STD_OUTPUT_HANDLE, hWrite, hWrite, "a pipe stays"},
      {STD_ERROR_HANDLE, nullptr, nullptr, "no handle stays none"},
  };
  HANDLE hPrevious[3];
  for (int i = 0; i < 3; ++i) {
    hPrevious[i] = GetStdHandle(cases[i].nStream);
    SetStdHandle(cases[i].nStream, cases[i].hGiven);
  }
  const bool bPrepared = AfxPrepareProcess();
  HANDLE hAfter[3];
  for (int i = 0; i < 3; ++i) {
    hAfter[i] = GetStdHandle(cases[i].nStream);
    SetStdHandle(cases[i].nStream, hPrevious[i]);
  }
  CloseHandle(hRead);
  CloseHandle(hWrite);
  EXPECT_TRUE(bPrepared);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(hAfter[i], cases[i].hExpected) << cases[i].why;
  const UINT nNoBoxes = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
  EXPECT_EQ(GetErrorMode() & nNoBoxes, nNoBoxes);
}
