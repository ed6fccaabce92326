/*
 * Counts writes to open files through inotify. Add and Writes follow the same order under the
 * mutex: Open makes sure this process has its own instance, TakeEvents moves the queued events
 * into the entries' counts, and only then is a count read. Open, Find and TakeEvents take no lock
 * and rely on the caller holding it.
 */
#include "framework/core/posix/write_watches.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int CWriteWatches::Add(int hFile, std::uint64_t* pnWrites) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!Open())
    return -1;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", hFile);
  const int nWatch = ::inotify_add_watch(m_hInotify, path, IN_MODIFY);
  if (nWatch < 0)
    return -1;
  // An event still queued for a shared watch must be counted before the caller gets its starting
  // count, or it would later look like a new write.
  TakeEvents();
  // Two views of one file share its watch.
  Entry* pEntry = Find(nWatch);
  if (!pEntry) {
    m_entries.push_back({nWatch, 0, 0});
    pEntry = &m_entries.back();
  }
  ++pEntry->m_nUsers;
  *pnWrites = pEntry->m_nWrites;
  return nWatch;
}

std::uint64_t CWriteWatches::Writes(int nWatch) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!Open())
    return 0;
  TakeEvents();
  const Entry* pEntry = Find(nWatch);
  return pEntry ? pEntry->m_nWrites : 0;
}

void CWriteWatches::Remove(int nWatch) noexcept {
  std::lock_guard<std::mutex> lock(m_mutex);
  Entry* pEntry = Find(nWatch);
  // After a fork the entries are a copy, but the descriptor still refers to the parent's instance,
  // so removing the watch here would end it for the parent.
  if (!pEntry || ::getpid() != m_nOwner || --pEntry->m_nUsers > 0)
    return;
  ::inotify_rm_watch(m_hInotify, nWatch);
  *pEntry = m_entries.back();
  m_entries.pop_back();
}

bool CWriteWatches::Open() {
  const pid_t pid = ::getpid();
  if (m_nOwner != pid) {
    m_hInotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Set even when inotify_init1 fails, so later calls in this process do not try again.
    m_nOwner = pid;
    m_entries.clear();
  }
  return m_hInotify >= 0;
}

CWriteWatches::Entry* CWriteWatches::Find(int nWatch) {
  for (Entry& entry : m_entries)
    if (entry.m_nWatch == nWatch)
      return &entry;
  return nullptr;
}

void CWriteWatches::TakeEvents() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(m_hInotify, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    // EAGAIN only means that the queue is empty, as the descriptor does not block.
    if (n < 0 && errno != EAGAIN) {
      for (Entry& entry : m_entries)
        ++entry.m_nWrites;
    }
    if (n <= 0)
      return;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_Q_OVERFLOW) {
        for (Entry& entry : m_entries)
          ++entry.m_nWrites;
      } else if (Entry* pEntry = (event->mask & IN_MODIFY) ? Find(event->wd) : nullptr) {
        ++pEntry->m_nWrites;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

CWriteWatches& WriteWatches() {
  static CWriteWatches* const pWatches = new CWriteWatches;
  return *pWatches;
}
