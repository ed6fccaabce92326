// Whether a display can be reached, found out without loading any library of
// a window system: a connection is made to where the display's server
// listens, and closed again at once. Private to framework/ui (posix/, qt/).
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

// The address of a local socket of that path, a leading "@" naming an
// abstract one (the rest of the name after a zero byte); returns its length,
// 0 for a path that does not fit an address.
socklen_t AfxLocalSocketAddress(const std::string& path, sockaddr_un* pAddress);

// A connection to a display's server, made only to find out that it answers
// (nothing is said on it); closed with the object. The caller holds it while
// the window system makes its own connection: an X server that loses its
// last client resets itself, and a connection made meanwhile waits for that.
class CProbeConnection {
public:
  CProbeConnection() = default;
  // fd: the connection's socket; -1 for a display that answers without one
  // (a connection handed over).
  explicit CProbeConnection(int fd, bool bAnswers = true) : m_fd(fd), m_bAnswers(bAnswers) {}
  ~CProbeConnection();
  CProbeConnection(CProbeConnection&& other) noexcept;
  CProbeConnection& operator=(CProbeConnection&& other) noexcept;
  CProbeConnection(const CProbeConnection&) = delete;
  CProbeConnection& operator=(const CProbeConnection&) = delete;

  // True when the display answered.
  explicit operator bool() const { return m_bAnswers; }

private:
  int m_fd = -1;            // the socket; -1: none
  bool m_bAnswers = false;  // the display answered
};

// Connects to the X server DISPLAY names. DISPLAY is
// "[protocol/][host]:N[.screen]": without a host (or with the host or the
// protocol "unix") the server's local socket for display N, the abstract one
// first and then the file /tmp/.X11-unix/XN; any other host through TCP port
// 6000 + N, the name's lookup and the connection waiting together at most
// a few seconds. No connection when none answers.
CProbeConnection AfxConnectToXServer();
// Connects to a Wayland compositor where the client library would look for
// it: a connection WAYLAND_SOCKET hands over, or the socket WAYLAND_DISPLAY
// names (wayland-0 when it is unset) in XDG_RUNTIME_DIR, or as a path.
CProbeConnection AfxConnectToWaylandCompositor();
// Connects to a display that can be reached: an X server that answers, or a
// Wayland compositor that answers while WAYLAND_DISPLAY or WAYLAND_SOCKET is
// set.
CProbeConnection AfxConnectToDisplay();

// Whether each answers, the connection closed again at once.
bool AfxXServerAnswers();
bool AfxWaylandAnswers();
bool AfxDisplayAnswers();
