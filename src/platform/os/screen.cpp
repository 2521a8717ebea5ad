/*
 * Asks, before the GUI toolkit starts, whether a display server answers, by connecting to the X
 * server of DISPLAY or the Wayland socket of WAYLAND_DISPLAY and closing again; screenInfo reads
 * the primary screen once a GUI application exists. Socket closes its descriptor on every return
 * path. Local servers are reached over AF_UNIX sockets, remote X hosts address by address with a
 * nonblocking connect bounded by poll.
 */
#include "os/screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace os {
namespace {

// Applies to each address in turn, so a host with several addresses can take a multiple of it.
constexpr int kRemoteWaitMs = 2000;
// Display n listens on TCP port 6000 + n: "host:1" is port 6001.
constexpr int kFirstXPort = 6000;

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// A path that begins with a zero byte names a socket of Linux's abstract namespace.
bool localAnswers(const QByteArray& path) {
  sockaddr_un address{};
  // The name must fit sun_path; no terminator is needed, as the length is passed explicitly.
  if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof(address.sun_path)) {
    return false;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  const Socket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.fd() < 0) return false;
  // The length counts only the path's bytes, so an abstract name, leading zero byte included, is
  // matched exactly.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  return ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

bool connectsWithin(const addrinfo& a, int waitMs) {
  const Socket s(
      ::socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol));
  if (s.fd() < 0) return false;
  if (::connect(s.fd(), a.ai_addr, a.ai_addrlen) == 0) return true;
  // A nonblocking connect reports EINPROGRESS; writability within the wait, then SO_ERROR, gives
  // its outcome. A poll timeout returns 0 and counts as no answer.
  if (errno != EINPROGRESS) return false;
  pollfd p{s.fd(), POLLOUT, 0};
  if (::poll(&p, 1, waitMs) != 1) return false;
  int error = 0;
  socklen_t size = sizeof(error);
  return ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool remoteAnswers(const QByteArray& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0) {
    return false;
  }
  bool answers = false;
  // Stops at the first address that answers.
  for (const addrinfo* a = found; a != nullptr && !answers; a = a->ai_next) {
    answers = connectsWithin(*a, kRemoteWaitMs);
  }
  ::freeaddrinfo(found);
  return answers;
}

// DISPLAY is [host]:number[.screen]; without a host (or with "unix") the server listens on
// the local socket of its number, in the abstract namespace or as a file.
bool xServerAnswers(const QByteArray& display) {
  const qsizetype colon = display.lastIndexOf(':');
  if (colon < 0) return false;
  const QByteArray host = display.left(colon);
  // "host:10.0" gives "10"; the screen part is ignored.
  const QByteArray number = display.mid(colon + 1).split('.').first();
  bool ok = false;
  const int n = number.toInt(&ok);
  if (!ok || n < 0) return false;
  if (host.isEmpty() || host == "unix") {
    const QByteArray path = "/tmp/.X11-unix/X" + number;
    // The abstract socket is tried first, then the file of the same path.
    return localAnswers(QByteArray(1, '\0') + path) || localAnswers(path);
  }
  return remoteAnswers(host, kFirstXPort + n);
}

// WAYLAND_DISPLAY is a socket path, or a name in XDG_RUNTIME_DIR.
bool waylandAnswers(const QByteArray& display) {
  if (display.startsWith('/')) return localAnswers(display);
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && localAnswers(runtime + '/' + display);
}

}  // namespace

ScreenInfo screenInfo() {
  // Without an application, or with one that is not a QGuiApplication, no screen is asked for.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return {};
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  return {screen->geometry(), screen->availableGeometry()};
}

bool displayAnswers() {
  const QByteArray x = qgetenv("DISPLAY");
  if (!x.isEmpty() && xServerAnswers(x)) return true;
  const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
  return !wayland.isEmpty() && waylandAnswers(wayland);
}

}  // namespace os
