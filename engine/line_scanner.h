// The input cut into lines, classified, in batches.
//
// The reader acts on every line of the input in order, but most of the work
// per line (finding its end, its first word and its kind) depends on nothing
// before it. So the text is cut in stretches, and each stretch is scanned on
// its own into a batch of CInputLine records; the reader then applies its
// rules to the batches in input order. Lines whose kind is "ignored" are left
// out, and body lines in a row become one run (see CInputLine).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "engine/line_kind.h"
#include "engine/line_list.h"
#include "framework/core/bulk_memory.h"
#include "framework/core/event_count.h"
#include "framework/core/worker.h"

// One line of the input as the reader acts on it, or a run of body lines in
// a row. A run acts as its first line: after a body line the rules only
// append (inside a message block they also refresh the attribute lines, which
// the body line just did), so the lines after the first need no rule of their
// own and the run is appended whole.
struct CInputLine {
  std::uint64_t m_nOffset;  // where the line begins in the input
  std::uint64_t m_nLength;  // a run: its bytes with the CR LFs it holds; a line: its bytes without the line end
  std::uint64_t m_nNext;    // where the next line begins
  LineKind m_kind;          // Body: a run of body lines
  std::int8_t m_nSlot;      // attribute, message and reset lines: the slot
  bool m_bAddCrLf;          // a run: its last line lacks a CR LF in the input
  bool m_bEnded;            // the (last) line has a line end; only the text's last line has none

  // The bytes of a line (not a run) in the text.
  std::string_view Text(std::string_view text) const { return text.substr(m_nOffset, m_nLength); }
  // The lines of a run.
  CLineRun Run() const { return {m_nOffset, m_nLength, m_bAddCrLf}; }
};

// Cuts a line, or a run, to the whole lines that end by nEnd in the text (a
// line end included); false when none does.
bool KeepLinesEndingBy(CInputLine& line, std::uint64_t nEnd, std::string_view text);

struct CLineBatch {
  CBulkArray<CInputLine> m_lines;   // in input order
  std::uint64_t m_nEnd = 0;         // where the stretch's lines end: m_nNext of the last
  bool m_bTextEnds = false;         // the text ends with these lines; no line comes after them
};

// Scans the lines that begin in [nBegin, nEnd) of the text into the batch
// (the last may end past nEnd). The text ends at its first 0x1A byte or at
// its end, and its lines follow the text-mode rules (text_mode.h).
// REQUIRES: nBegin <= nEnd <= text.size().
void ScanLines(std::string_view text, std::uint64_t nBegin, std::uint64_t nEnd, CLineBatch& batch);

// The lines of a text in batches, in order. With two threads, a worker scans
// stretches ahead into a ring of batches while the caller applies its rules;
// the caller scans a stretch itself when it would otherwise wait.
class CLineBatches {
public:
  CLineBatches(std::string_view text, bool bTwoThreads);
  ~CLineBatches();
  CLineBatches(const CLineBatches&) = delete;
  CLineBatches& operator=(const CLineBatches&) = delete;

  // The next batch, valid until the next call; nullptr after the batch in
  // which the text ends. Throws what scanning threw (memory).
  const CLineBatch* Next();

private:
  static constexpr std::uint64_t kRing = 4;  // stretches scanned ahead at most

  struct Slot {
    CLineBatch m_batch;                     // the lines of stretch m_nReady - 1
    std::atomic<std::uint64_t> m_nReady{0};  // 1 + the stretch scanned into it; 0: none yet
  };
  enum class Claim { Got, NotNow, NoneLeft };

  Claim ClaimStretch(std::uint64_t& nStretch);
  void Scan(std::uint64_t nStretch);
  void RunWorker();
  void Signal();

  std::string_view m_text;                  // the text cut
  std::uint64_t m_nStretches;               // stretches of the text
  std::uint64_t m_nNext = 0;                // the stretch the caller gets next
  bool m_bDone = false;                     // the text has ended
  Slot m_slots[kRing];                      // stretch k goes to slot k % kRing
  std::atomic<std::uint64_t> m_nClaimed{0};   // stretches handed out for scanning
  std::atomic<std::uint64_t> m_nConsumed{0};  // stretches whose batch the caller is done with
  CEventCount m_events;                       // changes either thread may wait for
  std::atomic<bool> m_bStop{false};           // the worker is to end
  std::atomic<bool> m_bWorkerFailed{false};   // the worker threw
  CWorker m_worker;                           // scans ahead, when there is one
};
