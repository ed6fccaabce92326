#include "framework/ui/posix/display_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

socklen_t AfxLocalSocketAddress(const std::string& path, sockaddr_un* pAddress) {
  *pAddress = {};
  if (path.empty() || path.size() >= sizeof pAddress->sun_path)
    return 0;
  pAddress->sun_family = AF_UNIX;
  path.copy(pAddress->sun_path, path.size());
  if (path.front() != '@')
    return sizeof *pAddress;
  pAddress->sun_path[0] = '\0';
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
}

namespace {

// The longest the lookup of a remote X server's name and the connection to
// it may take before the display counts as out of reach.
constexpr std::chrono::milliseconds kRemoteProbe(3000);

std::string Environment(const char* pszName) {
  const char* pszValue = std::getenv(pszName);
  return pszValue ? pszValue : "";
}

// Connects to a local socket (a leading "@" names an abstract one) without
// waiting; the connection when something listens there. A server too busy
// to take the connection at once (EAGAIN) is there all the same.
CProbeConnection LocalSocketAnswers(const std::string& path) {
  sockaddr_un address{};
  const socklen_t nLength = AfxLocalSocketAddress(path, &address);
  if (nLength == 0)
    return {};
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0)
    return {};
  int nResult = connect(fd, reinterpret_cast<const sockaddr*>(&address), nLength);
  if (nResult == 0 || errno == EAGAIN || errno == EINPROGRESS)
    return CProbeConnection(fd);
  close(fd);
  return {};
}

// Connects to the address without waiting longer than until the deadline.
CProbeConnection TcpAnswers(const addrinfo& address, std::chrono::steady_clock::time_point deadline) {
  int fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
  if (fd < 0)
    return {};
  bool bAnswers = connect(fd, address.ai_addr, address.ai_addrlen) == 0;
  while (!bAnswers && (errno == EINPROGRESS || errno == EINTR)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      break;
    pollfd pfd{fd, POLLOUT, 0};
    int nReady = poll(&pfd, 1, static_cast<int>(left.count()));
    if (nReady < 0 && errno == EINTR)
      continue;
    int nError = 0;
    socklen_t nSize = sizeof nError;
    bAnswers = nReady > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &nError, &nSize) == 0 && nError == 0;
    break;
  }
  if (bAnswers)
    return CProbeConnection(fd);
  close(fd);
  return {};
}

// The name's lookup, asynchronous so that it can be given up. A lookup that
// cannot be cancelled in time goes on with its own copy of the request,
// which it keeps for as long as it runs.
struct CLookup {
  std::string host;
  std::string port;
  addrinfo hints{};
  gaicb request{};
};

CProbeConnection RemoteServerAnswers(const std::string& host, int nDisplay) {
  const auto deadline = std::chrono::steady_clock::now() + kRemoteProbe;
  auto pLookup = std::make_unique<CLookup>();
  pLookup->host = host;
  pLookup->port = std::to_string(6000 + nDisplay);
  pLookup->hints.ai_family = AF_UNSPEC;
  pLookup->hints.ai_socktype = SOCK_STREAM;
  pLookup->request.ar_name = pLookup->host.c_str();
  pLookup->request.ar_service = pLookup->port.c_str();
  pLookup->request.ar_request = &pLookup->hints;
  gaicb* requests[] = {&pLookup->request};
  if (getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr) != 0)
    return {};
  while (gai_error(&pLookup->request) == EAI_INPROGRESS) {
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      break;
    timespec timeout{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
    const gaicb* waiting[] = {&pLookup->request};
    gai_suspend(waiting, 1, &timeout);
  }
  if (gai_error(&pLookup->request) == EAI_INPROGRESS && gai_cancel(&pLookup->request) != EAI_CANCELED) {
    pLookup.release();  // the lookup still uses it; left to it for the rest of the process
    return {};
  }
  addrinfo* pAddresses = gai_error(&pLookup->request) == 0 ? pLookup->request.ar_result : nullptr;
  CProbeConnection connection;
  for (const addrinfo* p = pAddresses; p && !connection; p = p->ai_next)
    connection = TcpAnswers(*p, deadline);
  if (pAddresses)
    freeaddrinfo(pAddresses);
  return connection;
}

}  // namespace

CProbeConnection::~CProbeConnection() {
  if (m_fd >= 0)
    close(m_fd);
}

CProbeConnection::CProbeConnection(CProbeConnection&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_bAnswers(std::exchange(other.m_bAnswers, false)) {}

CProbeConnection& CProbeConnection::operator=(CProbeConnection&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0)
      close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
    m_bAnswers = std::exchange(other.m_bAnswers, false);
  }
  return *this;
}

CProbeConnection AfxConnectToXServer() {
  std::string display = Environment("DISPLAY");
  std::string::size_type nColon = display.rfind(':');
  if (nColon == std::string::npos)
    return {};
  std::string host = display.substr(0, nColon);
  std::string protocol;
  if (std::string::size_type nSlash = host.find('/'); nSlash != std::string::npos) {
    protocol = host.substr(0, nSlash);
    host = host.substr(nSlash + 1);
  }
  // The display's number: the digits after the colon, before its screen.
  std::string number = display.substr(nColon + 1);
  number = number.substr(0, number.find('.'));
  if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos)
    return {};
  int nDisplay = std::atoi(number.c_str());
  if (host.empty() || host == "unix" || protocol == "unix" || protocol == "local") {
    std::string path = "/tmp/.X11-unix/X" + number;
    if (CProbeConnection connection = LocalSocketAnswers("@" + path))
      return connection;
    return LocalSocketAnswers(path);
  }
  return RemoteServerAnswers(host, nDisplay);
}

CProbeConnection AfxConnectToWaylandCompositor() {
  // A connection the compositor handed over when it started this process.
  if (!Environment("WAYLAND_SOCKET").empty())
    return CProbeConnection(-1);
  std::string display = Environment("WAYLAND_DISPLAY");
  if (display.empty())
    display = "wayland-0";
  std::string runtimeDir = Environment("XDG_RUNTIME_DIR");
  if (display.front() != '/' && runtimeDir.empty())
    return {};
  return LocalSocketAnswers(display.front() == '/' ? display : runtimeDir + "/" + display);
}

CProbeConnection AfxConnectToDisplay() {
  if (CProbeConnection connection = AfxConnectToXServer())
    return connection;
  bool bWaylandNamed = !Environment("WAYLAND_DISPLAY").empty() || !Environment("WAYLAND_SOCKET").empty();
  return bWaylandNamed ? AfxConnectToWaylandCompositor() : CProbeConnection();
}

bool AfxXServerAnswers() { return static_cast<bool>(AfxConnectToXServer()); }

bool AfxWaylandAnswers() { return static_cast<bool>(AfxConnectToWaylandCompositor()); }

bool AfxDisplayAnswers() { return static_cast<bool>(AfxConnectToDisplay()); }
