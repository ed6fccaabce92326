// The watches for writes to the input on Linux (inotify). Private to the
// POSIX backend (posix/input_view.cpp).
//
// One inotify instance serves every view of a process and lives as long as
// the process: closing an instance makes the closer wait for the system
// (several milliseconds, a wait per view and per run of a program that takes
// many inputs), while adding and removing a watch costs next to nothing. A
// watch sees every write, cut, extension and punched hole made through a
// descriptor of its file. The events are taken by whichever view asks first
// and counted per watch; a view asks whether the count of its watch has grown
// since it began to watch.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <vector>

class CWriteWatches {
public:
  // Begins watching the open file; returns the watch and, in *pnWrites, the
  // writes counted for it so far; -1 when the system gives no watch (its
  // limit on watches, or no /proc to name the open file by).
  int Add(int hFile, std::uint64_t* pnWrites);
  // The writes counted for the watch; those of a watch this process does not
  // have (one taken over from the process it was forked from) are never counted.
  std::uint64_t Writes(int nWatch);
  // Ends watching for one view; the watch goes with its last.
  void Remove(int nWatch) noexcept;

private:
  struct Entry {
    int m_nWatch;             // the system's number of the watch
    int m_nUsers;             // views watching with it
    std::uint64_t m_nWrites;  // writes seen since it began
  };

  // The instance of this process, made on first use; a process forked from
  // another makes its own, so that the two never take each other's events.
  bool Open();
  Entry* Find(int nWatch);
  // Counts the events that have come. So many that some were dropped count
  // as a write for every watch, as does a failure to take them.
  void TakeEvents();

  std::mutex m_mutex;            // guards all below
  pid_t m_nOwner = 0;            // the process the instance belongs to
  int m_hInotify = -1;           // the instance; -1 when the system gives none
  std::vector<Entry> m_entries;  // the watches in use
};

// The process's watches, made on first use. Never destroyed: the instance
// goes with the process.
CWriteWatches& WriteWatches();
