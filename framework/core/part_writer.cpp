#include "framework/core/part_writer.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "framework/core/worker.h"

namespace {

constexpr std::size_t kFirstBuffer = std::size_t(4) << 10;  // a small output costs little

void WritePart(CFile& file, const COutputPart& part) {
  const std::string_view bytes = part.Bytes();
  if (!bytes.empty())
    file.Write(bytes.data(), bytes.size());
}

// The turn of the parts at the file, shared by the two threads.
class CTurns {
public:
  // Waits until every part before nPart is written; false when the other
  // thread has failed and nothing more may be written.
  bool WaitFor(std::size_t nPart) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_bFailed || m_nWritten == nPart; });
    return !m_bFailed;
  }
  void Written(std::size_t nPart) {
    {
      std::lock_guard lock(m_mutex);
      m_nWritten = nPart + 1;
    }
    m_changed.notify_all();
  }
  void Fail() {
    {
      std::lock_guard lock(m_mutex);
      m_bFailed = true;
    }
    m_changed.notify_all();
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::size_t m_nWritten = 0;  // the parts written so far
  bool m_bFailed = false;      // a thread has failed
};

}  // namespace

void COutputPart::AppendGrowing(const char* p, std::size_t n) {
  const std::size_t used = static_cast<std::size_t>(m_pPut - m_buffer.Data());
  std::size_t size = std::max(m_buffer.Size(), kFirstBuffer);
  while (size - used < n)
    size *= 2;
  m_buffer.Resize(size);
  m_pPut = m_buffer.Data() + used;
  m_pEnd = m_buffer.Data() + size;
  std::memcpy(m_pPut, p, n);
  m_pPut += n;
}

void WriteParts(CFile& file, std::size_t nParts, bool bTwoThreads, const FillPart& fill) {
  if (bTwoThreads && nParts > 1) {
    CTurns turns;
    // Each thread takes every second part, from its first.
    auto run = [&](std::size_t nFirst) {
      COutputPart part;
      try {
        for (std::size_t k = nFirst; k < nParts; k += 2) {
          part.Clear();
          fill(k, part);
          if (!turns.WaitFor(k))
            return;
          WritePart(file, part);
          turns.Written(k);
        }
      } catch (...) {
        turns.Fail();
        throw;
      }
    };
    CWorker worker;
    if (worker.Start([&] { run(1); })) {
      try {
        run(0);
      } catch (...) {
        // The worker stops at its next turn; what it threw comes second.
        try {
          worker.Join();
        } catch (...) {
        }
        throw;
      }
      worker.Join();
      return;
    }
  }
  COutputPart part;
  for (std::size_t k = 0; k < nParts; ++k) {
    part.Clear();
    fill(k, part);
    WritePart(file, part);
  }
}
