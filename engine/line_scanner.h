// The input cut into lines, classified, in batches.
//
// The reader acts on every line of the input in order, but most of the work
// per line (finding its end, its first word and its kind) depends on nothing
// before it. So the text is cut in stretches, and each stretch is scanned on
// its own into a batch of CInputLine records; the reader then applies its
// rules to the batches in input order. Lines whose kind is "ignored" are left
// out, and body lines in a row become one run (see CInputLine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/line_kind.h"
#include "engine/line_list.h"

// One line of the input as the reader acts on it, or a run of body lines in
// a row. A run acts as its first line: after a body line the rules only
// append (inside a message block they also refresh the attribute lines, which
// the body line just did), so the lines after the first need no rule of their
// own and the run is appended whole.
struct CInputLine {
  LineClass m_class;     // the kind and slot; Body: a run of body lines
  CLineRun m_bytes;      // a run: its bytes (see CLineRun); any other line: its bytes without the line end
  std::uint64_t m_nNext;  // where the next line begins
  bool m_bEnded;         // the (last) line has a line end; only the text's last line has none
};

struct CLineBatch {
  std::vector<CInputLine> m_lines;  // in input order
  std::uint64_t m_nEnd = 0;         // where the stretch's lines end: m_nNext of the last
  bool m_bTextEnds = false;         // the text ends with these lines; no line comes after them
};

// Scans the lines that begin in [nBegin, nEnd) of the text into the batch
// (the last may end past nEnd). The text ends at its first 0x1A byte or at
// its end, and its lines follow the text-mode rules (see CStdioFile).
// REQUIRES: nBegin <= nEnd <= text.size().
void ScanLines(std::string_view text, std::uint64_t nBegin, std::uint64_t nEnd, CLineBatch& batch);

// The lines of a text in batches, in order.
class CLineBatches {
public:
  explicit CLineBatches(std::string_view text);
  ~CLineBatches();
  CLineBatches(const CLineBatches&) = delete;
  CLineBatches& operator=(const CLineBatches&) = delete;

  // The next batch, valid until the next call; nullptr after the batch in
  // which the text ends.
  const CLineBatch* Next();

private:
  std::string_view m_text;  // the text cut
  std::uint64_t m_nNext = 0;  // where the next stretch begins
  bool m_bDone = false;     // the text has ended
  CLineBatch m_batch;       // the batch handed out
};
