// Makes one system call of this process (and of what it executes) fail with
// a chosen error, through a seccomp filter. For failures that no real set-up
// on a test machine gives: a file system without unnamed temporary files, a
// disk whose flush fails. Call it in a child process: it cannot be undone.
#pragma once

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstdint>

#if defined(__x86_64__)
inline constexpr std::uint32_t kSeccompArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr std::uint32_t kSeccompArch = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture for this machine"
#endif

// Makes the call nNumber fail with nErrno; when nArgMask is not 0, only when
// the bits nArgMask of argument nArg are all set. Returns false when the
// filter cannot be installed.
inline bool FailSyscall(int nNumber, int nErrno, unsigned nArg = 0, std::uint32_t nArgMask = 0) {
  const std::uint32_t argLow = static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * nArg);
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kSeccompArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nNumber), 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argLow),
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, nArgMask),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nArgMask, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(nErrno) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// A file system without unnamed temporary files: open with O_TMPFILE fails
// as such file systems make it fail.
inline bool FailUnnamedFiles() { return FailSyscall(SYS_openat, EOPNOTSUPP, 2, __O_TMPFILE); }
