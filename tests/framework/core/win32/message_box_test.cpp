// Message lines on Windows: UTF-8 on the process's standard error handle,
// byte for byte (a line ends with LF alone), and nothing where the process
// has no standard error.
#include "framework/core/message_box.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "framework/core/win32/windows_api.h"

namespace {

// What the function writes to standard error, made a pipe for the call (a
// thread reads it, so that no write waits for room).
std::string StandardErrorOf(const std::function<void()>& fn) {
  HANDLE hRead = nullptr;
  HANDLE hWrite = nullptr;
  if (!CreatePipe(&hRead, &hWrite, nullptr, 0))
    return "(no pipe)";
  std::string written;
  std::thread reader([&] {
    char buffer[4096];
    DWORD nRead = 0;
    while (ReadFile(hRead, buffer, sizeof buffer, &nRead, nullptr) && nRead > 0)
      written.append(buffer, nRead);
  });
  HANDLE hPrevious = GetStdHandle(STD_ERROR_HANDLE);
  SetStdHandle(STD_ERROR_HANDLE, hWrite);
  fn();
  SetStdHandle(STD_ERROR_HANDLE, hPrevious);
  CloseHandle(hWrite);
  reader.join();
  CloseHandle(hRead);
  return written;
}

}  // namespace

TEST(MessageBoxWin32Test, ALineReachesStandardErrorInUtf8AsItIs) {
  const std::string longText(10000, 'a');
  const struct {
    std::function<void()> write;
    std::string expected;
    const char* why;
  } cases[] = {
      {[] { AfxWriteMessageLine("Kem", "\x83\x74\x83\x40\x83\x43\x83\x8b\r\n2"); }, "Kem: \xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab  2\n",
       "code page 932 text in UTF-8, its line breaks made spaces, LF at the end"},
      {[] { AfxWriteMessageLineUtf8("Kem", "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab"); }, "Kem: \xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\n",
       "UTF-8 text as it is, with nothing converted"},
      {[] { AfxWriteMessageLineUtf8("\x83\x4c", "x"); }, "\xe3\x82\xad: x\n", "a caption of code page 932 in UTF-8"},
      {[] { AfxWriteMessageLineUtf8("", "x"); }, "x\n", "no caption, no colon"},
      {[&] { AfxWriteMessageLineUtf8("Kem", longText.c_str()); }, "Kem: " + longText + "\n", "a line longer than one write"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StandardErrorOf(c.write), c.expected) << c.why;
}

TEST(MessageBoxWin32Test, WithoutStandardErrorALineIsDropped) {
  const std::string written = StandardErrorOf([] {
    HANDLE hPipe = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, nullptr);
    AfxWriteMessageLineUtf8("Kem", "no handle");
    AfxWriteMessageLine("Kem", "\x83\x74");
    SetStdHandle(STD_ERROR_HANDLE, INVALID_HANDLE_VALUE);
    AfxWriteMessageLine("Kem", "invalid handle");
    SetStdHandle(STD_ERROR_HANDLE, hPipe);
    AfxWriteMessageLineUtf8("Kem", "the pipe again");
  });
  EXPECT_EQ(written, "Kem: the pipe again\n");
}
