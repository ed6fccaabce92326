// The conversion under libFuzzer. Each input becomes "temp.txt" in a private
// folder, one Go1 converts it to "jwc_temp.txt", and the output is checked:
//   (a) it starts with "hd" and every line ends with CR LF, the last one too;
//   (b) every body line of the input appears in it as often as in the input;
//   (c) it equals the plain model's output for the same input, which also
//       fixes the order of the groups.
// A violated check prints what broke on standard error and traps, and
// libFuzzer keeps the input. So does a reported read failure: every input
// here is a readable file.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <string_view>

#include "engine/go1.h"
#include "framework/core/exceptions.h"
#include "support/plain_model.h"
#include "support/recorded_reports.h"
#include "support/temp_folder.h"

namespace {

TempFolder* g_folder = nullptr;  // the private folder, the current directory while fuzzing

// The bytes as a C string literal would show them, cut after a few hundred.
std::string Shown(std::string_view bytes) {
  constexpr std::size_t kMost = 400;
  std::string text = "\"";
  for (std::size_t i = 0; i < bytes.size() && i < kMost; ++i) {
    const auto ch = static_cast<unsigned char>(bytes[i]);
    if (ch == '\r') {
      text += "\\r";
    } else if (ch == '\n') {
      text += "\\n";
    } else if (ch == '\\' || ch == '"') {
      text += '\\';
      text += static_cast<char>(ch);
    } else if (ch < 0x20 || ch >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", ch);
      text += hex;
      // A following hexadecimal digit would read as part of the escape.
      if (i + 1 < bytes.size() && std::isxdigit(static_cast<unsigned char>(bytes[i + 1])))
        text += "\"\"";
    } else {
      text += static_cast<char>(ch);
    }
  }
  text += "\"";
  if (bytes.size() > kMost)
    text += " ... (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

// Reports a broken check and stops here, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "\nconversion_fuzzer: %s\n%s\n", what, detail.c_str());
  std::fflush(stderr);
  __builtin_trap();
}

void WriteWholeFile(const char* name, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0)
    Fail("cannot create the input file", std::strerror(errno));
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      Fail("cannot write the input file", std::strerror(errno));
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  if (::close(fd) != 0)
    Fail("cannot close the input file", std::strerror(errno));
}

std::string ReadWholeFile(const char* name) {
  const int fd = ::open(name, O_RDONLY);
  if (fd < 0)
    Fail("the conversion left no output file", std::string(name) + ": " + std::strerror(errno));
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      Fail("cannot read the output file", std::strerror(errno));
    if (got == 0)
      break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

// (a): "hd" first, and CR LF after every line.
void CheckLineEnds(const std::string& input, const std::string& output) {
  if (output.compare(0, 4, "hd\r\n") != 0)
    Fail("(a) the output does not start with \"hd\\r\\n\"",
         "input:  " + Shown(input) + "\noutput: " + Shown(output));
  for (std::size_t at = output.find('\n'); at != std::string::npos; at = output.find('\n', at + 1))
    if (output[at - 1] != '\r')
      Fail("(a) a line of the output ends with a bare LF",
           "at byte " + std::to_string(at) + "\ninput:  " + Shown(input) + "\noutput: " + Shown(output));
  if (output.size() < 2 || output.compare(output.size() - 2, 2, "\r\n") != 0)
    Fail("(a) the output does not end with CR LF", "input:  " + Shown(input) + "\noutput: " + Shown(output));
}

// (b): the same body lines, each as often.
void CheckBodyLines(const std::string& input, const std::string& output) {
  const std::map<std::string, int> in = plain_model::BodyLineCounts(input);
  const std::map<std::string, int> out = plain_model::BodyLineCounts(output);
  if (in == out)
    return;
  std::string detail;
  for (const auto& [line, count] : in) {
    auto found = out.find(line);
    const int outCount = found == out.end() ? 0 : found->second;
    if (outCount != count)
      detail += "body line " + Shown(line) + ": " + std::to_string(count) + " in the input, " +
                std::to_string(outCount) + " in the output\n";
  }
  for (const auto& [line, count] : out)
    if (in.find(line) == in.end())
      detail += "body line " + Shown(line) + ": not in the input, " + std::to_string(count) + " in the output\n";
  Fail("(b) the body lines of the output differ from those of the input",
       detail + "input:  " + Shown(input) + "\noutput: " + Shown(output));
}

// (c): byte for byte the plain model's output.
void CheckSameAsModel(const std::string& input, const std::string& output) {
  const std::string expected = plain_model::Convert(input);
  if (output == expected)
    return;
  std::size_t at = 0;
  while (at < output.size() && at < expected.size() && output[at] == expected[at])
    ++at;
  const std::size_t from = at < 40 ? 0 : at - 40;
  Fail("(c) the output differs from the plain model's (group order or lines)",
       "first difference at byte " + std::to_string(at) + "\nengine: ..." + Shown(output.substr(from, 120)) +
           "\nmodel:  ..." + Shown(expected.substr(from, 120)) + "\ninput:  " + Shown(input) +
           "\nengine output: " + Shown(output) + "\nmodel output:  " + Shown(expected));
}

void RemoveFolder() {
  delete g_folder;
  g_folder = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  try {
    g_folder = new TempFolder;
  } catch (const std::exception& e) {
    Fail("cannot make the private folder", e.what());
  }
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // No output from an earlier input may pass for this one's. The input is
  // made anew rather than cut short: the file system writes out a file that
  // is cut to nothing and rewritten when it is closed, a disk write per input.
  ::unlink("jwc_temp.txt");
  ::unlink("temp.txt");
  WriteWholeFile("temp.txt", data, size);

  RecordedReports reports;
  try {
    Go1 converter;
    converter.Convert(reports);
  } catch (const CException& e) {
    Fail("the conversion threw", std::string(e.GetErrorMessage().View()) + "\ninput: " + Shown(input));
  } catch (const std::exception& e) {
    Fail("the conversion threw", std::string(e.what()) + "\ninput: " + Shown(input));
  }

  if (!reports.m_texts.empty())
    Fail("a read failure was reported for a readable input",
         "file: " + Shown(reports.m_files.front()) + "\ninput: " + Shown(input));

  const std::string output = ReadWholeFile("jwc_temp.txt");
  CheckLineEnds(input, output);
  CheckBodyLines(input, output);
  CheckSameAsModel(input, output);
  return 0;
}
