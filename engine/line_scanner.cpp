#include "engine/line_scanner.h"

#include <algorithm>
#include <cstring>

#include "engine/line_tokens.h"
#include "framework/core/text_mode.h"

namespace {

const char* Find(const char* p, const char* end, char ch) {
  return p < end ? static_cast<const char*>(std::memchr(p, ch, static_cast<std::size_t>(end - p))) : nullptr;
}

// How much of the text is cut into one batch: small enough to stay in the
// processor's cache between scanning and the reader's rules.
constexpr std::uint64_t kStretch = std::uint64_t(1) << 20;

}  // namespace

void ScanLines(std::string_view text, std::uint64_t nBegin, std::uint64_t nEnd, CLineBatch& batch) {
  batch.m_lines.clear();
  batch.m_bTextEnds = nEnd == text.size();
  const char* const base = text.data();
  const char* const stretchEnd = base + nEnd;
  // Lines begin before `stop` and end by `limit`: the end of the text, or its
  // first 0x1A once one is found.
  const char* stop = stretchEnd;
  const char* limit = base + text.size();
  if (const char* eot = Find(base + nBegin, stretchEnd, kEndOfText)) {
    stop = limit = eot;
    batch.m_bTextEnds = true;
  }
  // A line begins here only right after a LF; else the first one begins
  // after the next LF.
  const char* p = base + nBegin;
  if (nBegin > 0 && p[-1] != kLineFeed) {
    const char* lf = Find(p, stop, kLineFeed);
    p = lf ? lf + 1 : stop;
  }
  batch.m_nEnd = static_cast<std::uint64_t>(p - base);

  std::size_t nRun = SIZE_MAX;  // the run of body lines the next body line can join
  while (p < stop) {
    const char* lf = Find(p, limit, kLineFeed);
    const char* end = lf ? lf : limit;
    if (end > stretchEnd && limit != stop) {
      // The line runs past the stretch: the text may end before its LF.
      if (const char* eot = Find(std::max(p, stretchEnd), end, kEndOfText)) {
        lf = nullptr;
        end = limit = eot;
      }
    }
    if (!lf)
      batch.m_bTextEnds = true;  // a line without a line end is the text's last
    const bool crlf = lf && lf > p && lf[-1] == kCarriageReturn;
    const char* contentEnd = crlf ? lf - 1 : end;
    const char* next = lf ? lf + 1 : end;
    const auto offset = static_cast<std::uint64_t>(p - base);
    const LineClass kind = ClassifyLine(FirstToken(std::string_view(p, static_cast<std::size_t>(contentEnd - p))));
    if (kind.m_kind == LineKind::Body) {
      // Bytes written as they are: the line with its CR LF, or the line alone.
      const char* bytesEnd = crlf ? next : contentEnd;
      if (nRun != SIZE_MAX) {
        CInputLine& run = batch.m_lines[nRun];
        run.m_bytes.m_nLength = static_cast<std::uint64_t>(bytesEnd - base) - run.m_bytes.m_nOffset;
        run.m_bytes.m_bAddCrLf = !crlf;
        run.m_nNext = static_cast<std::uint64_t>(next - base);
        run.m_bEnded = lf != nullptr;
      } else {
        batch.m_lines.push_back({kind, {offset, static_cast<std::uint64_t>(bytesEnd - p), !crlf},
                                 static_cast<std::uint64_t>(next - base), lf != nullptr});
      }
      nRun = crlf ? (nRun != SIZE_MAX ? nRun : batch.m_lines.size() - 1) : SIZE_MAX;
    } else {
      nRun = SIZE_MAX;
      if (kind.m_kind != LineKind::Ignored)
        batch.m_lines.push_back({kind, {offset, static_cast<std::uint64_t>(contentEnd - p), false},
                                 static_cast<std::uint64_t>(next - base), lf != nullptr});
    }
    p = next;
    batch.m_nEnd = static_cast<std::uint64_t>(next - base);
  }
}

CLineBatches::CLineBatches(std::string_view text) : m_text(text) {}

CLineBatches::~CLineBatches() = default;

const CLineBatch* CLineBatches::Next() {
  if (m_bDone)
    return nullptr;
  const std::uint64_t begin = m_nNext;
  const std::uint64_t end = std::min<std::uint64_t>(begin + kStretch, m_text.size());
  ScanLines(m_text, begin, end, m_batch);
  m_nNext = end;
  m_bDone = m_batch.m_bTextEnds;
  return &m_batch;
}
