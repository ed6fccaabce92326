// Whether a display can be reached, found out without loading any library of
// a window system: a connection is made to where the display's server
// listens, and closed again at once. Private to framework/ui (posix/, qt/).
#pragma once

// True when DISPLAY names an X server that accepts a connection. DISPLAY is
// "[protocol/][host]:N[.screen]": without a host (or with the host or the
// protocol "unix") the server's local socket for display N, the abstract one
// first and then the file /tmp/.X11-unix/XN; any other host through TCP port
// 6000 + N, the name's lookup and the connection waiting together at most
// a few seconds.
bool AfxXServerAnswers();
// True when a Wayland compositor answers where the client library would look
// for it: a connection WAYLAND_SOCKET hands over, or the socket WAYLAND_DISPLAY
// names (wayland-0 when it is unset) in XDG_RUNTIME_DIR, or as a path.
bool AfxWaylandAnswers();
// True when a display can be reached: an X server that answers, or a Wayland
// compositor that answers while WAYLAND_DISPLAY or WAYLAND_SOCKET is set.
bool AfxDisplayAnswers();
