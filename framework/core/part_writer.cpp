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

// Parts produced by two threads into a ring of buffers. A thread claims the
// next part when its buffer is free, produces it, and then writes every part
// that is ready, in order, unless the other thread is writing already (which
// then writes it): neither waits for the other unless the ring is full.
class CPartRing {
public:
  CPartRing(CFile& file, std::size_t nParts, const FillPart& fill) : m_file(file), m_nParts(nParts), m_fill(fill) {}

  void Run() {
    try {
      for (;;) {
        std::size_t part;
        {
          std::unique_lock lock(m_mutex);
          m_changed.wait(lock, [&] { return m_bFailed || m_nClaimed == m_nParts || m_nClaimed < m_nWritten + kRing; });
          if (m_bFailed || m_nClaimed == m_nParts)
            return;
          part = m_nClaimed++;
        }
        m_fill(part, m_parts[part % kRing]);
        std::unique_lock lock(m_mutex);
        m_bFilled[part % kRing] = true;
        if (m_bWriting)
          continue;
        m_bWriting = true;
        while (m_nWritten < m_nParts && m_bFilled[m_nWritten % kRing] && !m_bFailed) {
          const std::size_t next = m_nWritten;
          lock.unlock();
          WritePart(m_file, m_parts[next % kRing]);
          m_parts[next % kRing].Clear();
          lock.lock();
          m_bFilled[next % kRing] = false;
          ++m_nWritten;
          m_changed.notify_all();
        }
        m_bWriting = false;
      }
    } catch (...) {
      {
        std::lock_guard lock(m_mutex);
        m_bFailed = true;
      }
      m_changed.notify_all();
      throw;
    }
  }

private:
  static constexpr std::size_t kRing = 8;  // parts produced ahead of the file at most

  CFile& m_file;            // where the parts go
  const std::size_t m_nParts;  // parts of the output
  const FillPart& m_fill;   // produces a part
  std::mutex m_mutex;       // guards what follows
  std::condition_variable m_changed;
  COutputPart m_parts[kRing];   // part k is produced in m_parts[k % kRing]
  bool m_bFilled[kRing] = {};   // the buffer holds a part not yet written
  std::size_t m_nClaimed = 0;   // parts handed out
  std::size_t m_nWritten = 0;   // parts written
  bool m_bWriting = false;      // a thread is writing parts
  bool m_bFailed = false;       // a thread has failed: nothing more is written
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
    CPartRing ring(file, nParts, fill);
    CWorker worker;
    if (worker.Start([&] { ring.Run(); })) {
      try {
        ring.Run();
      } catch (...) {
        // The worker stops at its next part; what it threw comes second.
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
