#include "engine/line_scanner.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "framework/core/text_mode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// How much of the text is cut into one batch: small enough to stay in the
// processor's cache between scanning and the reader's rules.
constexpr std::uint64_t kStretch = std::uint64_t(1) << 20;

// The bytes that end a line (LF) or the text (0x1A), found in order 64 bytes
// at a time: one vector compare per 16 bytes instead of a search per line.
class CLineBreaks {
public:
  CLineBreaks(const char* pBegin, const char* pEnd) : m_pBlock(pBegin), m_pEnd(pEnd) { Load(); }

  // The next such byte after the one returned last (from pBegin on at
  // first); nullptr when there is none before pEnd.
  const char* Next() {
    while (m_nMask == 0) {
      m_pBlock += kBlock;
      if (m_pBlock >= m_pEnd)
        return nullptr;
      Load();
    }
    const char* p = m_pBlock + std::countr_zero(m_nMask);
    m_nMask &= m_nMask - 1;
    return p;
  }

private:
  static constexpr std::ptrdiff_t kBlock = 64;
  static constexpr std::ptrdiff_t kReadAhead = 4096;  // a page: its address is looked up early too

  // The mask of the breaks among the 64 bytes from m_pBlock (fewer at the end).
  void Load() {
    if (m_pEnd - m_pBlock < kBlock) {
      m_nMask = 0;
      for (std::ptrdiff_t i = 0; i < m_pEnd - m_pBlock; ++i)
        if (m_pBlock[i] == kLineFeed || m_pBlock[i] == kEndOfText)
          m_nMask |= std::uint64_t(1) << i;
      return;
    }
    // The text is read once, front to back: ask for it a little ahead.
    __builtin_prefetch(m_pBlock + kReadAhead);
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8(kLineFeed);
    const __m128i eot = _mm_set1_epi8(kEndOfText);
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_pBlock + 16 * i));
      const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, eot));
      mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(hits))) << (16 * i);
    }
    m_nMask = mask;
#else
    m_nMask = 0;
    for (std::ptrdiff_t i = 0; i < kBlock; ++i)
      if (m_pBlock[i] == kLineFeed || m_pBlock[i] == kEndOfText)
        m_nMask |= std::uint64_t(1) << i;
#endif
  }

  const char* m_pBlock;     // the 64 bytes looked at
  const char* m_pEnd;       // where the bytes end
  std::uint64_t m_nMask;    // breaks among them not yet returned
};

}  // namespace

void ScanLines(std::string_view text, std::uint64_t nBegin, std::uint64_t nEnd, CLineBatch& batch) {
  assert(nBegin <= nEnd && nEnd <= text.size());
  batch.m_lines.clear();
  batch.m_bTextEnds = nEnd == text.size();
  const char* const base = text.data();
  const char* const stretchEnd = base + nEnd;
  const char* const textEnd = base + text.size();
  auto at = [base](const char* p) { return static_cast<std::uint64_t>(p - base); };

  const char* p = base + nBegin;
  CLineBreaks breaks(p, textEnd);
  // A line begins here only right after a LF; else the first one begins
  // after the next LF.
  if (nBegin > 0 && p[-1] != kLineFeed) {
    const char* brk = breaks.Next();
    if (!brk || *brk == kEndOfText) {
      batch.m_bTextEnds = true;
      p = stretchEnd;
    } else {
      p = brk + 1;
    }
  }
  batch.m_nEnd = std::min(at(p), nEnd);

  std::size_t nRun = SIZE_MAX;  // the run of body lines the next body line can join
  while (p < stretchEnd) {
    const char* brk = breaks.Next();
    const bool ended = brk && *brk == kLineFeed;
    if (!ended) {
      batch.m_bTextEnds = true;  // a line without a line end is the text's last
      if (brk == p)
        break;  // 0x1A at a line's start: no line
    }
    const char* end = brk ? brk : textEnd;
    const bool crlf = ended && end > p && end[-1] == kCarriageReturn;
    const char* contentEnd = crlf ? end - 1 : end;
    const char* next = ended ? end + 1 : end;
    const LineClass kind = ClassifyLineOf(std::string_view(p, static_cast<std::size_t>(contentEnd - p)));
    if (kind.m_kind == LineKind::Body) {
      // Bytes written as they are: the line with its CR LF, or the line alone.
      const char* bytesEnd = crlf ? next : contentEnd;
      if (nRun != SIZE_MAX) {
        CInputLine& run = batch.m_lines[nRun];
        run.m_nLength = at(bytesEnd) - run.m_nOffset;
        run.m_nNext = at(next);
        run.m_bAddCrLf = !crlf;
        run.m_bEnded = ended;
      } else {
        batch.m_lines.push_back({at(p), at(bytesEnd) - at(p), at(next), LineKind::Body, -1, !crlf, ended});
        nRun = batch.m_lines.size() - 1;
      }
      if (!crlf)
        nRun = SIZE_MAX;
    } else {
      nRun = SIZE_MAX;
      if (kind.m_kind != LineKind::Ignored)
        batch.m_lines.push_back({at(p), at(contentEnd) - at(p), at(next), kind.m_kind,
                                 static_cast<std::int8_t>(kind.m_nSlot), false, ended});
    }
    p = next;
    batch.m_nEnd = at(next);
    if (!ended)
      break;
  }
}

bool KeepLinesEndingBy(CInputLine& line, std::uint64_t nEnd, std::string_view text) {
  if (line.m_bEnded && line.m_nNext <= nEnd)
    return true;
  if (line.m_kind != LineKind::Body || nEnd <= line.m_nOffset)
    return false;
  // The lines of a run before its last end with CR LF: keep those whose LF
  // lies before nEnd.
  const std::string_view bytes = text.substr(line.m_nOffset, std::min(line.m_nLength, nEnd - line.m_nOffset));
  const std::size_t lf = bytes.rfind(kLineFeed);
  if (lf == std::string_view::npos)
    return false;
  line.m_nLength = lf + 1;
  line.m_nNext = line.m_nOffset + lf + 1;
  line.m_bAddCrLf = false;
  line.m_bEnded = true;
  return true;
}

CLineBatches::CLineBatches(std::string_view text, bool bTwoThreads)
    : m_text(text), m_nStretches(std::max<std::uint64_t>(1, (text.size() + kStretch - 1) / kStretch)) {
  if (bTwoThreads && m_nStretches > 1)
    m_worker.Start([this] { RunWorker(); });
}

CLineBatches::~CLineBatches() {
  m_bStop.store(true);
  Signal();
}

void CLineBatches::Signal() { m_events.Signal(); }

CLineBatches::Claim CLineBatches::ClaimStretch(std::uint64_t& nStretch) {
  std::uint64_t claimed = m_nClaimed.load(std::memory_order_relaxed);
  for (;;) {
    if (claimed >= m_nStretches || m_bStop.load(std::memory_order_relaxed))
      return Claim::NoneLeft;
    // A stretch may be scanned once the batch in its slot is done with.
    if (claimed >= m_nConsumed.load(std::memory_order_acquire) + kRing)
      return Claim::NotNow;
    if (m_nClaimed.compare_exchange_weak(claimed, claimed + 1, std::memory_order_relaxed)) {
      nStretch = claimed;
      return Claim::Got;
    }
  }
}

void CLineBatches::Scan(std::uint64_t nStretch) {
  Slot& slot = m_slots[nStretch % kRing];
  const std::uint64_t begin = nStretch * kStretch;
  ScanLines(m_text, begin, std::min<std::uint64_t>(begin + kStretch, m_text.size()), slot.m_batch);
  slot.m_nReady.store(nStretch + 1, std::memory_order_release);
  Signal();
}

void CLineBatches::RunWorker() {
  try {
    for (;;) {
      const std::uint32_t seen = m_events.Seen();
      std::uint64_t stretch;
      const Claim claim = ClaimStretch(stretch);
      if (claim == Claim::NoneLeft)
        return;
      if (claim == Claim::Got)
        Scan(stretch);
      else
        m_events.Wait(seen);
    }
  } catch (...) {
    m_bWorkerFailed.store(true);
    Signal();
    throw;
  }
}

const CLineBatch* CLineBatches::Next() {
  if (m_nNext > 0) {
    m_nConsumed.store(m_nNext, std::memory_order_release);
    Signal();
  }
  if (m_bDone) {
    m_bStop.store(true);
    Signal();
    m_worker.Join();
    return nullptr;
  }
  Slot& slot = m_slots[m_nNext % kRing];
  for (;;) {
    const std::uint32_t seen = m_events.Seen();
    if (slot.m_nReady.load(std::memory_order_acquire) == m_nNext + 1)
      break;
    if (m_bWorkerFailed.load())
      m_worker.Join();  // throws what the worker threw
    // Rather than wait, scan a stretch here.
    std::uint64_t stretch;
    if (ClaimStretch(stretch) == Claim::Got)
      Scan(stretch);
    else
      m_events.Wait(seen);
  }
  ++m_nNext;
  m_bDone = slot.m_batch.m_bTextEnds || m_nNext == m_nStretches;
  return &slot.m_batch;
}
