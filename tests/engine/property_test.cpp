// Many generated inputs, each converted by the engine and checked against
// what must hold for every input and against a plain model of the conversion.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "engine/go1.h"
#include "support/plain_model.h"
#include "support/recorded_reports.h"
#include "support/temp_folder.h"

namespace {

// An input in the format's spirit, with its edges: few distinct keys (many
// equal ones), hexadecimal letters and overflowing numbers, message blocks,
// blank and Shift_JIS lines, stray CRs, zero bytes, either line end, and now
// and then a 0x1A or a missing last line end.
std::string GeneratedInput(std::mt19937& random) {
  auto pick = [&random](auto const& options) { return options[random() % std::size(options)]; };
  static const char* const tags[] = {"lg", "ly", "lg", "ly", "lt", "lc", "cn", "cn1", "cn12345", "cc", "pn", "lw", " lg", "lgx"};
  static const char* const values[] = {"1", "2", "3", "a", "f", "-1", "0", "", "99", "4294967297", "30000000", " 7", "x"};
  static const char* const others[] = {"msg", "msz", "msg 1", "msgs", "#", "#x", "hd", "h", "MSG", "ms"};
  static const char* const bodies[] = {"0 0 10 10", "5 5 6 6", "", "   ", "x", "\x82\xa0\x82\xa2", "a\x81\x40" "b",
                                       "a\rb", "t\r", "LG 1", "l", "c"};
  const int count = static_cast<int>(random() % 400);
  const bool crlf = random() % 2;
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string line;
    switch (random() % 8) {
      case 0:
      case 1: line = std::string(pick(tags)) + " " + pick(values); break;
      case 2: line = pick(others); break;
      default: line = pick(bodies); break;
    }
    if (random() % 50 == 0)
      line += std::string(1, '\0') + "z";
    text += line + (crlf || random() % 10 == 0 ? "\r\n" : "\n");
  }
  if (random() % 10 == 0)
    text += "last";
  if (random() % 20 == 0)
    text.insert(random() % (text.size() + 1), "\x1a");
  return text;
}

}  // namespace

TEST(ConversionPropertyTest, GeneratedInputs) {
  std::mt19937 random(4242);
  TempFolder folder;
  RecordedReports reports;
  for (int round = 0; round < 1500; ++round) {
    const std::string input = GeneratedInput(random);
    folder.Write("temp.txt", input);
    {
      Go1 converter;
      ASSERT_TRUE(converter.ReadInput(reports));
      converter.OrderGroups();
      converter.WriteOutput();
    }
    const std::string output = folder.Read("jwc_temp.txt");
    ASSERT_EQ(output.rfind("hd\r\n", 0), 0u) << "round " << round;
    ASSERT_EQ(output.substr(output.size() - 2), "\r\n") << "round " << round;
    for (std::size_t p = output.find('\n'); p != std::string::npos; p = output.find('\n', p + 1))
      ASSERT_EQ(output[p - 1], '\r') << "round " << round << ": a bare LF at " << p;
    ASSERT_EQ(plain_model::BodyLineCounts(output), plain_model::BodyLineCounts(input)) << "round " << round;
    ASSERT_EQ(output, plain_model::Convert(input)) << "round " << round;
  }
  EXPECT_TRUE(reports.m_texts.empty());
}

TEST(ConversionPropertyTest, ALargeInputOnTwoThreadsConvertsAsThePlainModel) {
  // Large enough that reading, ordering and writing each take their second
  // thread where the machine has two processors; the result must not show it.
  std::mt19937 random(77);
  std::string input;
  while (input.size() < (std::size_t(6) << 20)) {
    std::string part = GeneratedInput(random);
    std::erase(part, '\x1a');
    if (!part.empty() && part.back() != '\n')
      part += "\r\n";
    input += part;
  }
  TempFolder folder;
  RecordedReports reports;
  folder.Write("temp.txt", input);
  {
    Go1 converter;
    ASSERT_TRUE(converter.ReadInput(reports));
    EXPECT_GT(converter.StateForTest().m_groups.size(), 100000u);
    converter.OrderGroups();
    converter.WriteOutput();
  }
  EXPECT_TRUE(reports.m_texts.empty());
  EXPECT_TRUE(folder.Read("jwc_temp.txt") == plain_model::Convert(input));
}

TEST(ConversionPropertyTest, LinesLongerThanAPieceStayWhole) {
  // A piece of output holds at most 8 MiB: longer runs and lines take several.
  const std::string huge(9 << 20, 'w');
  for (const std::string& input : {"lg 1\r\n" + huge + "\r\nx\r\n", "lg 1\n" + huge + "\nx\n" + huge, huge + "\r\n" + huge}) {
    TempFolder folder;
    RecordedReports reports;
    folder.Write("temp.txt", input);
    {
      Go1 converter;
      ASSERT_TRUE(converter.ReadInput(reports));
      converter.OrderGroups();
      converter.WriteOutput();
    }
    EXPECT_TRUE(reports.m_texts.empty());
    EXPECT_TRUE(folder.Read("jwc_temp.txt") == plain_model::Convert(input)) << input.size() << " bytes";
  }
}
