// kem_measure: runs one command and reports its times and memory.
//
//   kem_measure [-o OUTFILE] [-c CPUS] -- COMMAND [ARGS...]
//
// Prints one line to standard output:
//   <wall s> <peak resident KiB> <exit code> <user s> <system s> <peak private KiB>
// The wall time runs from just before the fork to the moment the child has
// been reaped. The peak resident set is the child's own ru_maxrss from
// wait4: every page it had mapped in at once, pages of mapped files
// included. The peak private memory is the largest anonymous resident set
// (heap, stacks, anonymous maps: resident less file-backed, from
// /proc/PID/statm) seen while sampling every 2 ms; a peak shorter than that
// can be missed. The sampling wakes on the child's end at once, so it does
// not lengthen the wall time.
//
// With -o the child's standard output goes to OUTFILE (created or truncated
// before the clock starts), so "cat temp.txt > out" can be timed exactly as
// any other command, without a shell in between. With -c the child runs only
// on the listed CPUs (comma-separated numbers).
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr long kSampleNanoseconds = 2000000;

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Seconds(const timeval& tv) {
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
}

int Usage() {
  std::fputs("usage: kem_measure [-o OUTFILE] [-c CPUS] -- COMMAND [ARGS...]\n", stderr);
  return 2;
}

// Parses "0" or "0,1" into a CPU set; false when it is not such a list.
bool ParseCpus(const char* text, cpu_set_t& set) {
  CPU_ZERO(&set);
  const char* p = text;
  for (;;) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    if (end == p || n < 0 || n >= CPU_SETSIZE)
      return false;
    CPU_SET(static_cast<int>(n), &set);
    if (*end == '\0')
      return true;
    if (*end != ',')
      return false;
    p = end + 1;
  }
}

// The child's anonymous resident memory in bytes, or 0 when it cannot be read.
long long PrivateBytes(int statmFd) {
  char buf[256];
  const ssize_t n = ::pread(statmFd, buf, sizeof buf - 1, 0);
  if (n <= 0)
    return 0;
  buf[n] = '\0';
  long long size = 0, resident = 0, shared = 0;
  if (std::sscanf(buf, "%lld %lld %lld", &size, &resident, &shared) != 3)
    return 0;
  return (resident - shared) * ::sysconf(_SC_PAGESIZE);
}

}  // namespace

int main(int argc, char** argv) {
  std::string outPath;
  bool bPin = false;
  cpu_set_t cpus;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "-o" && i + 1 < argc)
      outPath = argv[++i];
    else if (a == "-c" && i + 1 < argc && ParseCpus(argv[i + 1], cpus)) {
      bPin = true;
      ++i;
    } else
      return Usage();
  }
  if (i >= argc)
    return Usage();

  int outFd = -1;
  if (!outPath.empty()) {
    outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (outFd < 0) {
      std::fprintf(stderr, "kem_measure: %s: %s\n", outPath.c_str(), std::strerror(errno));
      return 1;
    }
  }

  // The child's end arrives as SIGCHLD, taken by sigtimedwait between samples.
  sigset_t chld, oldMask;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, &oldMask);

  const double start = Now();
  pid_t pid = ::fork();
  if (pid < 0) {
    std::fprintf(stderr, "kem_measure: fork: %s\n", std::strerror(errno));
    return 1;
  }
  if (pid == 0) {
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    if (outFd >= 0)
      ::dup2(outFd, STDOUT_FILENO);
    if (bPin && ::sched_setaffinity(0, sizeof cpus, &cpus) != 0) {
      std::fprintf(stderr, "kem_measure: sched_setaffinity: %s\n", std::strerror(errno));
      ::_exit(127);
    }
    ::execvp(argv[i], argv + i);
    std::fprintf(stderr, "kem_measure: %s: %s\n", argv[i], std::strerror(errno));
    ::_exit(127);
  }

  const std::string statmPath = "/proc/" + std::to_string(pid) + "/statm";
  const int statmFd = ::open(statmPath.c_str(), O_RDONLY | O_CLOEXEC);
  long long privatePeak = 0;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t r = ::wait4(pid, &status, WNOHANG, &usage);
    if (r == pid)
      break;
    if (r < 0 && errno != EINTR) {
      std::fprintf(stderr, "kem_measure: wait4: %s\n", std::strerror(errno));
      return 1;
    }
    if (statmFd >= 0) {
      const long long n = PrivateBytes(statmFd);
      if (n > privatePeak)
        privatePeak = n;
    }
    const timespec wait{0, kSampleNanoseconds};
    ::sigtimedwait(&chld, nullptr, &wait);
  }
  const double wall = Now() - start;
  if (outFd >= 0)
    ::close(outFd);
  if (statmFd >= 0)
    ::close(statmFd);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.4f %ld %d %.4f %.4f %lld\n", wall, usage.ru_maxrss, code, Seconds(usage.ru_utime),
              Seconds(usage.ru_stime), privatePeak / 1024);
  return 0;
}
