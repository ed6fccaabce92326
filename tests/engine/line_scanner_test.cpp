#include "engine/line_scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/plain_model.h"

namespace {

// What the reader is handed, written out: "A<slot>:<line>" for attribute,
// message and reset lines, "B:<bytes>" for the output bytes of body lines in
// a row (runs that meet are joined: lines left out between them do not count).
std::vector<std::string> Seen(const std::string& text, std::uint64_t nStretch) {
  std::vector<std::string> seen;
  CLineBatch batch;
  bool body = false;  // the last entry is body lines
  for (std::uint64_t begin = 0;; begin += nStretch) {
    const std::uint64_t end = std::min<std::uint64_t>(begin + nStretch, text.size());
    ScanLines(text, begin, end, batch);
    for (const CInputLine& line : batch.m_lines) {
      if (line.m_kind != LineKind::Body) {
        seen.push_back("A" + std::to_string(line.m_nSlot) + ":" + std::string(line.Text(text)));
        body = false;
        continue;
      }
      std::string bytes = text.substr(line.m_nOffset, line.m_nLength) + (line.m_bAddCrLf ? "\r\n" : "");
      if (body)
        seen.back() += bytes;
      else
        seen.push_back("B:" + bytes);
      body = true;
    }
    if (batch.m_bTextEnds || end == text.size())
      break;
  }
  return seen;
}

// The same from the plain model's lines.
std::vector<std::string> Expected(const std::string& text) {
  std::vector<std::string> seen;
  bool body = false;
  for (const std::string& line : plain_model::Lines(text)) {
    const int slot = plain_model::SlotOf(plain_model::FirstWord(line));
    if (slot == -2)
      continue;
    if (slot >= 0) {
      seen.push_back("A" + std::to_string(slot) + ":" + line);
      body = false;
    } else if (body) {
      seen.back() += line + "\r\n";
    } else {
      seen.push_back("B:" + line + "\r\n");
      body = true;
    }
  }
  return seen;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(ScanLinesTest, SmallTexts) {
  struct Case {
    std::string text;
    Strings seen;
    const char* why;
  };
  const Case cases[] = {
      {"", {}, "no lines"},
      {"a\r\nb\r\nlg 1\r\nc", {"B:a\r\nb\r\n", "A0:lg 1", "B:c\r\n"}, "body lines in a row, a last line without line end"},
      {"a\nb\r\n", {"B:a\r\nb\r\n"}, "a LF alone gets its CR LF"},
      {"a\r\r\nx\rb\r\n", {"B:a\r\r\nx\rb\r\n"}, "a CR not before the LF stays"},
      {"hd\r\na\r\nh\r\nb\r\n", {"B:a\r\nb\r\n"}, "ignored lines are left out"},
      {"a\n\x1a" "b\n", {"B:a\r\n"}, "0x1A at a line start ends the text"},
      {"a\r\nlg 2\x1a\r\nb", {"B:a\r\n", "A0:lg 2"}, "0x1A within a line ends it and the text"},
      {"\r\n\n", {"B:\r\n\r\n"}, "empty lines"},
      {" cn12 x\r\ncn123\r\n#\r\nmsg\r\n", {"A4: cn12 x", "A5:cn123", "A9:#", "A9:msg"}, "kinds and slots"},
      {std::string("a\0b\r\n", 5), {std::string("B:a\0b\r\n", 7)}, "zero bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Seen(c.text, 1 << 20), c.seen) << c.why;
    EXPECT_EQ(Expected(c.text), c.seen) << c.why << " (plain model)";
  }
}

TEST(ScanLinesTest, AnyStretchesGiveTheSameLines) {
  // Texts of the bytes that matter to the rules, cut into stretches of every
  // small size: lines that cross a stretch's end belong to the stretch they
  // begin in, and a 0x1A ends the text wherever it lies.
  std::mt19937 random(7);
  const char alphabet[] = {'l', 'g', ' ', '\r', '\n', '\n', '\n', 'x', 'h', '#', 'c', 'n', '1', '\x1a', 'm', 's'};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const std::size_t size = random() % 200;
    for (std::size_t i = 0; i < size; ++i)
      text += alphabet[random() % (round % 3 == 0 ? sizeof alphabet : sizeof alphabet - 1)];
    const Strings expected = Expected(text);
    for (std::uint64_t stretch : {1, 2, 3, 5, 8, 64, 65, 200})
      ASSERT_EQ(Seen(text, stretch), expected) << "round " << round << ", stretches of " << stretch;
  }
}

TEST(ScanLinesTest, LongTextsAcrossVectorBlocks) {
  std::mt19937 random(11);
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += std::string(random() % 150, 'a' + static_cast<char>(random() % 3));
    text += random() % 4 ? "\r\n" : "\n";
    if (random() % 5 == 0)
      text += "lg " + std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(Seen(text, 1 << 20), Expected(text));
  EXPECT_EQ(Seen(text, 4099), Expected(text));
}

TEST(ScanLinesTest, WhereLinesEnd) {
  // A line's end is where the next begins; only the text's last line can
  // lack a line end.
  const std::string text = "a\r\nlg 1\nb";
  CLineBatch batch;
  ScanLines(text, 0, text.size(), batch);
  ASSERT_EQ(batch.m_lines.size(), 3u);
  EXPECT_EQ(batch.m_lines[0].m_nNext, 3u);
  EXPECT_TRUE(batch.m_lines[0].m_bEnded);
  EXPECT_EQ(batch.m_lines[1].m_nNext, 8u);
  EXPECT_FALSE(batch.m_lines[2].m_bEnded);
  EXPECT_EQ(batch.m_lines[2].m_nNext, 9u);
  EXPECT_EQ(batch.m_nEnd, 9u);
  EXPECT_TRUE(batch.m_bTextEnds);
}

TEST(LineBatchesTest, TwoThreadsGiveTheSameBatchesInOrder) {
  // Some ten stretches, so that the worker scans ahead and the caller helps.
  std::mt19937 random(3);
  std::string text;
  while (text.size() < (std::size_t(10) << 20))
    text += random() % 7 ? std::string(random() % 90, 'x') + "\r\n" : "ly " + std::to_string(random() % 9) + "\n";
  for (const std::string& input : {text, text + "\x1a" "after", text.substr(0, text.size() / 3) + "\x1a"}) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> alone, two;
    for (bool bTwoThreads : {false, true}) {
      auto& seen = bTwoThreads ? two : alone;
      CLineBatches batches(input, bTwoThreads);
      while (const CLineBatch* batch = batches.Next())
        for (const CInputLine& line : batch->m_lines)
          seen.emplace_back(line.m_nOffset, line.m_nLength);
    }
    EXPECT_EQ(two, alone);
    EXPECT_GT(alone.size(), 10000u);
  }
}

TEST(LineBatchesTest, StoppingEarlyEndsTheWorker) {
  const std::string text(std::size_t(9) << 20, 'x');
  CLineBatches batches(text, true);
  EXPECT_NE(batches.Next(), nullptr);
}

TEST(ScanLinesTest, KeepingTheLinesThatEndBeforeALoss) {
  const std::string text = "a\r\nbb\r\nc\nlg 1\r\nd";
  CLineBatch batch;
  ScanLines(text, 0, text.size(), batch);
  ASSERT_EQ(batch.m_lines.size(), 3u);  // the run a bb c, lg 1, d
  struct Case {
    std::uint64_t end;
    std::string run;  // what is kept of the run, as written; "-" for nothing
    bool lg;          // the lg line is kept
    const char* why;
  } const cases[] = {
      {text.size(), "a\r\nbb\r\nc\r\n", true, "nothing lost but the last line's end"},
      {9, "a\r\nbb\r\nc\r\n", false, "the LF alone of c ends at 9"},
      {8, "a\r\nbb\r\n", false, "c without its LF"},
      {4, "a\r\n", false, "within bb"},
      {2, "-", false, "within the first line"},
  };
  for (const Case& c : cases) {
    CInputLine run = batch.m_lines[0];
    const bool kept = KeepLinesEndingBy(run, c.end, text);
    EXPECT_EQ(kept ? text.substr(run.m_nOffset, run.m_nLength) + (run.m_bAddCrLf ? "\r\n" : "") : "-", c.run) << c.why;
    CInputLine lg = batch.m_lines[1];
    EXPECT_EQ(KeepLinesEndingBy(lg, c.end, text), c.lg) << c.why;
    CInputLine last = batch.m_lines[2];
    EXPECT_FALSE(KeepLinesEndingBy(last, text.size(), text)) << "a line without a line end is never whole";
  }
}
