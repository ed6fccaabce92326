#include "framework/core/posix/pending_names.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,   SIGUSR2,
                                  SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

struct PendingName {
  std::atomic<int> folder{-1};  // the folder's descriptor; -1 for a free entry
  char name[NAME_MAX + 1];      // the name in it
};

PendingName g_pendingNames[16];
std::atomic<int> g_nHolding{0};        // > 0: a signal is recorded, not acted on
std::atomic<int> g_nPendingSignal{0};  // the signal recorded meanwhile; 0 when none
int g_nHandlerUsers = 0;               // replacements that need the handler
bool g_bTakenOver[NSIG];               // the signals whose handler is ours

void RemovePendingNames() {
  for (PendingName& entry : g_pendingNames) {
    int folder = entry.folder.load();
    if (folder >= 0)
      ::unlinkat(folder, entry.name, 0);
  }
}

// Gives the signal its default action again. Async-signal-safe.
void RestoreDefaultAction(int nSignal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(nSignal, &action, nullptr);
}

// True when the signal's action is pfnHandler: SIG_DFL or a handler of the
// plain kind (one that takes the signal's number alone).
bool HasHandler(int nSignal, void (*pfnHandler)(int)) {
  struct sigaction current {};
  return ::sigaction(nSignal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == pfnHandler;
}

// Removes the pending names and ends the process by the signal's default
// action. Async-signal-safe.
void EndBySignal(int nSignal) {
  RemovePendingNames();
  RestoreDefaultAction(nSignal);
  // In the handler the signal is blocked and takes effect as the handler returns.
  ::raise(nSignal);
}

extern "C" void OnEndingSignal(int nSignal) {
  int savedErrno = errno;
  g_nPendingSignal.store(nSignal);
  if (g_nHolding.load() == 0)
    EndBySignal(nSignal);
  errno = savedErrno;
}

}  // namespace

void TakeOverSignals() {
  if (g_nHandlerUsers++ > 0)
    return;
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int nSignal : kEndingSignals)
    sigaddset(&action.sa_mask, nSignal);
  for (int nSignal : kEndingSignals)
    if (HasHandler(nSignal, SIG_DFL))
      g_bTakenOver[nSignal] = ::sigaction(nSignal, &action, nullptr) == 0;
}

void GiveBackSignals() {
  if (--g_nHandlerUsers > 0)
    return;
  for (int nSignal : kEndingSignals) {
    if (!g_bTakenOver[nSignal])
      continue;
    g_bTakenOver[nSignal] = false;
    // A handler installed since then by someone else stays.
    if (HasHandler(nSignal, OnEndingSignal))
      RestoreDefaultAction(nSignal);
  }
}

void HoldSignals() { g_nHolding.fetch_add(1); }

void ReleaseSignals() {
  if (g_nHolding.fetch_sub(1) != 1)
    return;
  if (int nSignal = g_nPendingSignal.exchange(0); nSignal != 0)
    EndBySignal(nSignal);
}

int AddPendingName(int folder, const std::string& name) {
  assert(name.size() <= NAME_MAX);
  for (int i = 0; i < static_cast<int>(std::size(g_pendingNames)); ++i) {
    PendingName& entry = g_pendingNames[i];
    if (entry.folder.load() >= 0)
      continue;
    std::memcpy(entry.name, name.c_str(), name.size() + 1);
    entry.folder.store(folder);
    return i;
  }
  return -1;
}

void RemovePendingName(int nEntry) {
  if (nEntry >= 0)
    g_pendingNames[nEntry].folder.store(-1);
}
