// kem_measure: runs one command and reports its wall time and peak memory.
//
//   kem_measure [-o OUTFILE] -- COMMAND [ARGS...]
//
// Prints one line to standard output: "<wall seconds> <peak resident KiB>
// <exit code>". The wall time runs from just before the fork to the moment
// the child has been reaped; the peak is the child's own ru_maxrss from
// wait4. With -o the child's standard output goes to OUTFILE (created or
// truncated before the clock starts), so "cat temp.txt > out" can be timed
// exactly as any other command, without a shell in between.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int Usage() {
  std::fputs("usage: kem_measure [-o OUTFILE] -- COMMAND [ARGS...]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outPath;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "-o" && i + 1 < argc)
      outPath = argv[++i];
    else
      return Usage();
  }
  if (i >= argc)
    return Usage();

  int outFd = -1;
  if (!outPath.empty()) {
    outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd < 0) {
      std::fprintf(stderr, "kem_measure: %s: %s\n", outPath.c_str(), std::strerror(errno));
      return 1;
    }
  }

  const double start = Now();
  pid_t pid = ::fork();
  if (pid < 0) {
    std::fprintf(stderr, "kem_measure: fork: %s\n", std::strerror(errno));
    return 1;
  }
  if (pid == 0) {
    if (outFd >= 0) {
      ::dup2(outFd, STDOUT_FILENO);
      ::close(outFd);
    }
    ::execvp(argv[i], argv + i);
    std::fprintf(stderr, "kem_measure: %s: %s\n", argv[i], std::strerror(errno));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "kem_measure: wait4: %s\n", std::strerror(errno));
      return 1;
    }
  }
  const double wall = Now() - start;
  if (outFd >= 0)
    ::close(outFd);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.4f %ld %d\n", wall, usage.ru_maxrss, code);
  return 0;
}
