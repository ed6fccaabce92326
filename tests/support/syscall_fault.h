// Makes one system call of this process (and of what it executes) fail with
// a chosen error, through a seccomp filter. For failures that no real set-up
// on a test machine gives: a file system without unnamed temporary files, a
// disk whose flush fails. Call it in a child process: it cannot be undone.
#pragma once

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// ---------------------------------------------------------------------------
// Chosen system calls of a process handed, one by one, to a supervising
// thread of the test (a seccomp filter that notifies): each is recorded in
// order, and any may be made to fail. For what a plain filter cannot tell
// apart, such as the flush of a folder from the flush of a file, and for
// checking the order of calls.

// One call as the supervisor saw it.
struct WatchedCall {
  int nNumber = 0;    // the system call
  std::string file;   // what its first argument names, when that is a descriptor ("" when not)
  bool bFolder = false;  // that descriptor is a folder's
};

// The error number a watched call fails with; 0 lets it run.
using SyscallFault = std::function<int(const WatchedCall&)>;

namespace syscall_watch_detail {

// Installs the notifying filter for the calls on the calling thread (and
// what it starts from then on); returns its listener, or -1.
inline int Install(const std::vector<int>& numbers) {
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kSeccompArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  for (int nNumber : numbers) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nNumber), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    return -1;
  return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter));
}

// A message of one byte with room for one descriptor, for handing the
// listener from one process to another.
struct DescriptorMessage {
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};

  DescriptorMessage() {
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
  }
  DescriptorMessage(const DescriptorMessage&) = delete;
  DescriptorMessage& operator=(const DescriptorMessage&) = delete;
};

}  // namespace syscall_watch_detail

// For a process about to run another program: installs the filter (after
// fork, right before exec) and hands its listener to the SyscallWatch at the
// other end of the socket. Only calls that are safe after fork. False when
// the filter cannot be installed.
inline bool InstallSyscallWatch(const std::vector<int>& numbers, int hSocket) {
  const int hListener = syscall_watch_detail::Install(numbers);
  if (hListener < 0)
    return false;
  syscall_watch_detail::DescriptorMessage sent;
  cmsghdr* header = CMSG_FIRSTHDR(&sent.message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &hListener, sizeof(int));
  const bool bSent = sendmsg(hSocket, &sent.message, 0) == 1;
  close(hListener);
  return bSent;
}

class SyscallWatch {
public:
  // Watches the calls of the calling thread from now on (in a child process:
  // the filter cannot be undone, and the calls fail once the watch is gone).
  SyscallWatch(const std::vector<int>& numbers, SyscallFault fault) : m_fault(std::move(fault)) {
    // The supervisor starts before the filter, which then does not watch it.
    std::promise<void> installed;
    m_supervisor = std::thread([this, done = installed.get_future()] {
      done.wait();
      if (m_hListener >= 0)
        Serve();
    });
    m_hListener = syscall_watch_detail::Install(numbers);
    installed.set_value();
  }
  // Watches the process that InstallSyscallWatch gave the other end of the
  // socket, from when its listener arrives until the process ends.
  SyscallWatch(int hSocket, SyscallFault fault) : m_fault(std::move(fault)) {
    m_supervisor = std::thread([this, hSocket] {
      m_hListener = ReceiveListener(hSocket);
      if (m_hListener >= 0)
        Serve();
    });
  }
  ~SyscallWatch() {
    m_bStop = true;
    if (m_supervisor.joinable())
      m_supervisor.join();
    if (m_hListener >= 0)
      close(m_hListener);
  }
  SyscallWatch(const SyscallWatch&) = delete;
  SyscallWatch& operator=(const SyscallWatch&) = delete;

  // False when the filter could not be installed in this thread.
  bool IsWatching() const { return m_hListener >= 0; }
  // Waits until the watched process has ended (the second form).
  void WaitForEnd() {
    if (m_supervisor.joinable())
      m_supervisor.join();
  }
  // The calls seen so far, in order, with marks added between them.
  std::vector<std::string> Calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
  }
  // Adds a mark to the calls, to tell where something happened among them.
  void Mark(const std::string& mark) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(mark);
  }

  // "fsync(folder)", "fsync(file)" or the call's name alone.
  static std::string Describe(const WatchedCall& call) {
    std::string name = NameOf(call.nNumber);
    if (!call.file.empty())
      name += call.bFolder ? "(folder)" : "(file)";
    return name;
  }

private:
  static std::string NameOf(int nNumber) {
    switch (nNumber) {
      case SYS_fsync: return "fsync";
      case SYS_fdatasync: return "fdatasync";
      case SYS_syncfs: return "syncfs";
      case SYS_linkat: return "linkat";
      case SYS_renameat: return "renameat";
      case SYS_renameat2: return "renameat2";
      case SYS_unlinkat: return "unlinkat";
      default: return "call " + std::to_string(nNumber);
    }
  }

  int ReceiveListener(int hSocket) {
    pollfd ready{hSocket, POLLIN, 0};
    while (!m_bStop && poll(&ready, 1, 50) == 0) {
    }
    if (m_bStop || !(ready.revents & POLLIN))
      return -1;
    syscall_watch_detail::DescriptorMessage received;
    if (recvmsg(hSocket, &received.message, MSG_CMSG_CLOEXEC) != 1)
      return -1;
    cmsghdr* header = CMSG_FIRSTHDR(&received.message);
    if (!header || header->cmsg_type != SCM_RIGHTS)
      return -1;
    int hListener = -1;
    std::memcpy(&hListener, CMSG_DATA(header), sizeof(int));
    return hListener;
  }

  // Answers each call until the watched process has ended or the watch goes.
  void Serve() {
    while (!m_bStop) {
      pollfd ready{m_hListener, POLLIN, 0};
      const int n = poll(&ready, 1, 50);
      if (n < 0 && errno != EINTR)
        return;
      if (n <= 0)
        continue;
      if (!(ready.revents & POLLIN))
        return;  // hung up: nothing watched is left
      seccomp_notif request{};
      if (ioctl(m_hListener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0)
        continue;  // the caller went away meanwhile
      WatchedCall call;
      call.nNumber = request.data.nr;
      const auto nFirst = static_cast<int>(request.data.args[0]);
      if (nFirst >= 0 && call.nNumber != SYS_renameat && call.nNumber != SYS_renameat2 &&
          call.nNumber != SYS_linkat && call.nNumber != SYS_unlinkat) {
        const std::string link = "/proc/" + std::to_string(request.pid) + "/fd/" + std::to_string(nFirst);
        std::error_code ec;
        call.file = std::filesystem::read_symlink(link, ec).string();
        call.bFolder = std::filesystem::is_directory(link, ec);
      }
      const int nErrno = m_fault ? m_fault(call) : 0;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(Describe(call) + (nErrno != 0 ? " failed" : ""));
      }
      seccomp_notif_resp response{};
      response.id = request.id;
      if (nErrno != 0)
        response.error = -nErrno;
      else
        response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      ioctl(m_hListener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
  }

  SyscallFault m_fault;               // which calls fail
  std::atomic<int> m_hListener{-1};   // the filter's listener; -1 when none
  std::atomic<bool> m_bStop{false};   // the watch is going
  std::thread m_supervisor;           // answers the calls
  mutable std::mutex m_mutex;         // guards m_calls
  std::vector<std::string> m_calls;   // the calls seen, described, and the marks
};
