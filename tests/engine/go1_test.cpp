// The run as the program makes it: Convert reads, orders after a whole read,
// writes in every case, and lets nothing but the framework's exceptions leave.
#include "engine/go1.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/exceptions.h"
#include "support/crlf_lines.h"
#include "support/recorded_reports.h"
#include "support/temp_folder.h"

namespace {

// Runs out of memory while it reports, the way the standard library says so.
class CReporterOutOfMemory : public Go1::Reporter {
public:
  void InputNotRead(const CString&, const CString&) override { throw std::bad_alloc(); }
};

}  // namespace

TEST(Go1ConvertTest, WritesInEveryCaseAndOrdersOnlyAWholeInput) {
  struct Case {
    std::optional<std::string> input;  // none: no temp.txt
    std::string output;
    std::vector<std::string> reported;  // the files named to the reporter
    const char* why;
  } const cases[] = {
      {Crlf({"lg 2", "x 1", "lg 1", "x 2"}), Crlf({"hd", "lg 1", "x 2", "lg 2", "x 1", "lg 2"}), {},
       "read, ordered, written"},
      {std::nullopt, Crlf({"hd"}), {"temp.txt"}, "a missing input is told and still gives the header"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    if (c.input)
      folder.Write("temp.txt", *c.input);
    RecordedReports reports;
    Go1 converter;
    converter.Convert(reports);
    EXPECT_EQ(folder.Read("jwc_temp.txt"), c.output) << c.why;
    EXPECT_EQ(reports.m_files, c.reported) << c.why;
  }
}

TEST(Go1ConvertTest, MemoryThatRunsOutLeavesAsTheFrameworksException) {
  TempFolder folder;
  folder.Write("jwc_temp.txt", "old\r\n");
  CReporterOutOfMemory reporter;
  Go1 converter;
  EXPECT_THROW(converter.Convert(reporter), CMemoryException);
  EXPECT_EQ(folder.Read("jwc_temp.txt"), "old\r\n");  // nothing was written
}
