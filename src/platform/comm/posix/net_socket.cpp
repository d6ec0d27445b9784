// The network port's TCP connection over BSD sockets. See net_socket.h.
#include "net_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#if __has_include(<linux/sockios.h>)
#include <linux/sockios.h>
#endif
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include "deadline.h"

namespace comm::net {

// A connection that ends reads and writes as a serial adapter pulled out of a POSIX machine does
// (EIO): the local ports give the same code.
const DWORD kLineLost = kErrorConnectionLost;

namespace {

DWORD ConnectError(int error) {
  switch (error) {
    case ECONNREFUSED: return kErrorRefused;
    case ETIMEDOUT: return kErrorConnectTimeout;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT: return kErrorUnreachable;
    default: return ErrorOfErrno(error);
  }
}

}  // namespace

DWORD Resolve(const std::string& host, const std::string& port, std::vector<Endpoint>& endpoints) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int looked = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (looked != 0 || found == nullptr) return looked == EAI_SYSTEM ? ConnectError(errno) : kErrorNameUnknown;
  AddEndpoints(found, endpoints);
  freeaddrinfo(found);
  return 0;
}

Socket ConnectTo(const Endpoint& endpoint, int limitMs, DWORD& error) {
  const int fd = socket(endpoint.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (fd < 0) {
    error = ConnectError(errno);
    return kNoSocket;
  }
  int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  const auto* address = reinterpret_cast<const sockaddr*>(endpoint.address.data());
  int result = connect(fd, address, static_cast<socklen_t>(endpoint.address.size()));
  if (result != 0 && errno == EINPROGRESS) {
    const Clock::time_point deadline = DeadlineIn(static_cast<std::uint64_t>(std::max(limitMs, 0)));
    pollfd p{fd, POLLOUT, 0};
    int ready = 0;
    while ((ready = poll(&p, 1, MillisecondsLeft(deadline))) < 0 && errno == EINTR) {
    }
    int failure = ETIMEDOUT;
    socklen_t length = sizeof failure;
    if (ready > 0) getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length);
    errno = failure;
    result = failure == 0 ? 0 : -1;
  }
  if (result != 0) {
    error = ConnectError(errno);
    close(fd);
    return kNoSocket;
  }
  error = 0;
  return fd;
}

DWORD Send(Socket socket, const std::uint8_t* bytes, std::size_t count, int limitMs) {
  const Clock::time_point deadline = DeadlineIn(static_cast<std::uint64_t>(std::max(limitMs, 0)));
  const int fd = static_cast<int>(socket);
  std::size_t sent = 0;
  while (sent < count) {
    const ssize_t n = send(fd, bytes + sent, count - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return kLineLost;
    pollfd p{fd, POLLOUT, 0};
    const int left = MillisecondsLeft(deadline);
    if (left == 0 || poll(&p, 1, left) == 0) return ERROR_TIMEOUT;
  }
  return 0;
}

DWORD Receive(Socket socket, std::uint8_t* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  for (;;) {
    const ssize_t n = recv(static_cast<int>(socket), buffer, capacity, MSG_DONTWAIT);
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (n == 0) return kLineLost;  // the server closed the connection
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return kLineLost;  // reset, or any other end of the connection
  }
}

void WaitReadable(Socket socket, int limitMs) {
  pollfd p{static_cast<int>(socket), POLLIN, 0};
  poll(&p, 1, limitMs);
}

std::size_t Unsent(Socket socket) {
#ifdef SIOCOUTQNSD
  int unsent = 0;
  if (ioctl(static_cast<int>(socket), SIOCOUTQNSD, &unsent) == 0 && unsent > 0)
    return static_cast<std::size_t>(unsent);
#else
  (void)socket;
#endif
  return 0;
}

void Close(Socket socket) { close(static_cast<int>(socket)); }

}  // namespace comm::net
