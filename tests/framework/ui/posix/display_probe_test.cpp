// Whether a display answers, found out with real sockets standing in for
// the servers: an X server's abstract and file sockets and its TCP port, a
// Wayland compositor's socket; and what the environment names.
#include "framework/ui/posix/display_probe.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace {

// Sets the environment variables for the life of the object; nullptr unsets one.
class ScopedEnvironment {
public:
  using Entries = std::vector<std::pair<const char*, const char*>>;
  explicit ScopedEnvironment(const Entries& entries) {
    for (auto [pszName, pszValue] : entries) {
      const char* pszOld = getenv(pszName);
      m_old.emplace_back(pszName, pszOld ? std::optional<std::string>(pszOld) : std::nullopt);
      if (pszValue)
        setenv(pszName, pszValue, 1);
      else
        unsetenv(pszName);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, old] : m_old) {
      if (old)
        setenv(name.c_str(), old->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_old;  // each variable as it was
};

// A listening socket; closed with the object. A leading "@" names an
// abstract local socket.
class Listener {
public:
  static Listener Local(const std::string& path) {
    Listener listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    const socklen_t nLength = AfxLocalSocketAddress(path, &address);
    listener.Listen(reinterpret_cast<const sockaddr*>(&address), nLength);
    return listener;
  }
  static Listener Tcp(int nPort) {
    Listener listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(nPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listener.Listen(reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return listener;
  }
  Listener(Listener&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_bListening(other.m_bListening) {}
  ~Listener() {
    if (m_fd >= 0)
      close(m_fd);
  }
  bool Listening() const { return m_bListening; }
  // The connection waiting to be taken; -1 when there is none.
  int Accept() const { return accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); }

private:
  explicit Listener(int fd) : m_fd(fd) {}
  void Listen(const sockaddr* pAddress, socklen_t nLength) {
    m_bListening = m_fd >= 0 && bind(m_fd, pAddress, nLength) == 0 && listen(m_fd, 4) == 0;
  }

  int m_fd;
  bool m_bListening = false;
};

// An X display number of this test's own, claimed as an X server claims one
// (its lock file /tmp/.X<n>-lock, made exclusively) so that tests running
// beside it never take the same number, whose local sockets and TCP port
// nobody uses; the lock goes with the object.
class FreeDisplayNumber {
public:
  FreeDisplayNumber() {
    for (int n = 170; n < 260 && m_n < 0; ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0)
        continue;
      close(fd);
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
      bool bFree = !std::filesystem::exists(path);
      if (bFree) {
        Listener probe = Listener::Tcp(6000 + n);
        bFree = probe.Listening() && Listener::Local("@" + path).Listening();
      }
      if (bFree) {
        m_n = n;
        m_lock = lock;
      } else {
        unlink(lock.c_str());
      }
    }
  }
  ~FreeDisplayNumber() {
    if (m_n >= 0)
      unlink(m_lock.c_str());
  }
  FreeDisplayNumber(const FreeDisplayNumber&) = delete;
  FreeDisplayNumber& operator=(const FreeDisplayNumber&) = delete;

  // The number; -1 when none is free.
  int Number() const { return m_n; }

private:
  int m_n = -1;        // the number claimed
  std::string m_lock;  // its lock file
};

TEST(DisplayProbeTest, AnXServerAnswersWhereDisplayNamesIt) {
  const FreeDisplayNumber claimed;
  const int n = claimed.Number();
  ASSERT_GE(n, 0) << "no free display number";
  const std::string number = std::to_string(n);
  const std::string socketPath = "/tmp/.X11-unix/X" + number;
  struct {
    std::string display;
    std::function<std::optional<Listener>()> server;  // what listens; nothing: no server
    bool answers;
    const char* why;
  } cases[] = {
      {":" + number, [&] { return Listener::Local("@" + socketPath); }, true, "a local server's abstract socket"},
      {":" + number + ".0", [&] { return Listener::Local("@" + socketPath); }, true, "a screen after the number"},
      {"unix:" + number, [&] { return Listener::Local("@" + socketPath); }, true, "the host unix is local"},
      {":" + number,
       [&] {
         // The servers' folder, as a server makes it when it is missing.
         if (mkdir("/tmp/.X11-unix", 01777) == 0)
           chmod("/tmp/.X11-unix", 01777);
         return Listener::Local(socketPath);
       },
       true, "a local server's file socket"},
      {"localhost:" + number, [&] { return Listener::Tcp(6000 + n); }, true, "a host: TCP port 6000 + N"},
      {"tcp/127.0.0.1:" + number, [&] { return Listener::Tcp(6000 + n); }, true, "a protocol named before the host"},
      {":" + number, [] { return std::nullopt; }, false, "nothing listens"},
      {"localhost:" + number, [] { return std::nullopt; }, false, "nothing listens on the port"},
      {"", [] { return std::nullopt; }, false, "no DISPLAY"},
      {"kem-no-display", [] { return std::nullopt; }, false, "no colon and no number"},
      {":x", [] { return std::nullopt; }, false, "no number"},
  };
  for (const auto& c : cases) {
    std::optional<Listener> server = c.server();
    if (server) {
      ASSERT_TRUE(server->Listening()) << c.why;
    }
    ScopedEnvironment env(ScopedEnvironment::Entries{{"DISPLAY", c.display.empty() ? nullptr : c.display.c_str()}});
    EXPECT_EQ(AfxXServerAnswers(), c.answers) << c.why;
    std::filesystem::remove(socketPath);
  }
}

// An X server whose last client goes resets itself: the probe's connection
// stays open for as long as its holder keeps it (while the window system
// makes its own), and closes with it.
TEST(DisplayProbeTest, TheConnectionStaysOpenWhileItIsHeld) {
  const FreeDisplayNumber claimed;
  const int n = claimed.Number();
  ASSERT_GE(n, 0) << "no free display number";
  Listener server = Listener::Local("@/tmp/.X11-unix/X" + std::to_string(n));
  ASSERT_TRUE(server.Listening());
  const std::string display = ":" + std::to_string(n);
  ScopedEnvironment env(ScopedEnvironment::Entries{{"DISPLAY", display.c_str()}});
  int client = -1;
  {
    CProbeConnection probe = AfxConnectToDisplay();
    ASSERT_TRUE(probe);
    client = server.Accept();
    ASSERT_GE(client, 0);
    char ch = 0;
    EXPECT_EQ(recv(client, &ch, 1, MSG_DONTWAIT), -1) << "open, and nothing said on it";
    EXPECT_EQ(errno, EAGAIN);
  }
  char ch = 0;
  EXPECT_EQ(recv(client, &ch, 1, MSG_DONTWAIT), 0) << "closed with its holder";
  close(client);
}

TEST(DisplayProbeTest, AWaylandCompositorCountsOnlyWhereItIsNamed) {
  TempFolder runtime;
  Listener compositor = Listener::Local((runtime.Path() / "wayland-0").string());
  ASSERT_TRUE(compositor.Listening());
  const std::string dir = runtime.Path().string();
  const std::string path = (runtime.Path() / "wayland-0").string();
  struct {
    const char* waylandDisplay;
    const char* waylandSocket;
    const char* runtimeDir;
    bool compositorAnswers;  // AfxWaylandAnswers
    bool displayAnswers;     // AfxDisplayAnswers, without an X server
    const char* why;
  } cases[] = {
      {"wayland-0", nullptr, dir.c_str(), true, true, "the socket WAYLAND_DISPLAY names in the runtime folder"},
      {path.c_str(), nullptr, nullptr, true, true, "a path"},
      {"wayland-404", nullptr, dir.c_str(), false, false, "nothing listens there"},
      {nullptr, nullptr, dir.c_str(), true, false, "wayland-0 answers, but nothing names a display"},
      {nullptr, "7", nullptr, true, true, "a connection handed over"},
      {"wayland-0", nullptr, nullptr, false, false, "no runtime folder to look in"},
  };
  for (const auto& c : cases) {
    ScopedEnvironment env(ScopedEnvironment::Entries{{"DISPLAY", nullptr},
                           {"WAYLAND_DISPLAY", c.waylandDisplay},
                           {"WAYLAND_SOCKET", c.waylandSocket},
                           {"XDG_RUNTIME_DIR", c.runtimeDir}});
    EXPECT_EQ(AfxWaylandAnswers(), c.compositorAnswers) << c.why;
    EXPECT_EQ(AfxDisplayAnswers(), c.displayAnswers) << c.why;
  }
}

}  // namespace
