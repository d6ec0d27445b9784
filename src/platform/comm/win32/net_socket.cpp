// The network port's TCP connection over Winsock. See net_socket.h.
#include "net_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "deadline.h"

namespace comm::net {

// A connection that ends reads and writes as a serial adapter pulled out of a Windows machine does.
const DWORD kLineLost = kErrorConnectionLost;

namespace {

// Winsock is started once, on the first connection, and left running until the process ends.
bool Started() {
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

DWORD ConnectError(int error) {
  switch (error) {
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
    case WSATRY_AGAIN:
    case WSANO_RECOVERY: return kErrorNameUnknown;
    case WSAECONNREFUSED: return kErrorRefused;
    case WSAETIMEDOUT: return kErrorConnectTimeout;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAEADDRNOTAVAIL:
    case WSAEAFNOSUPPORT: return kErrorUnreachable;
    default: return static_cast<DWORD>(error);  // the system's message explains it
  }
}

// Waits until the socket can be written (or its connect failed) or read, within `ms`; true when it can.
bool Wait(SOCKET s, bool write, int ms) {
  fd_set ready, failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(s, &ready);
  FD_SET(s, &failed);
  timeval limit{ms / 1000, (ms % 1000) * 1000};
  return select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &limit) > 0;
}

}  // namespace

DWORD Resolve(const std::string& host, const std::string& port, std::vector<Endpoint>& endpoints) {
  if (!Started()) return static_cast<DWORD>(WSASYSNOTREADY);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int looked = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); looked != 0 || !found)
    return looked == EAI_NONAME || looked == EAI_NODATA ? kErrorNameUnknown : ConnectError(looked);
  AddEndpoints(found, endpoints);
  freeaddrinfo(found);
  return 0;
}

Socket ConnectTo(const Endpoint& endpoint, int limitMs, DWORD& error) {
  const SOCKET s = socket(endpoint.family, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    error = ConnectError(WSAGetLastError());
    return kNoSocket;
  }
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  BOOL yes = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
  const auto* address = reinterpret_cast<const sockaddr*>(endpoint.address.data());
  int failure = 0;
  if (connect(s, address, static_cast<int>(endpoint.address.size())) != 0) {
    failure = WSAGetLastError();
    if (failure == WSAEWOULDBLOCK) {
      failure = WSAETIMEDOUT;
      if (Wait(s, true, limitMs)) {
        int length = sizeof failure;
        failure = 0;
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&failure), &length);
      }
    }
  }
  if (failure != 0) {
    error = ConnectError(failure);
    closesocket(s);
    return kNoSocket;
  }
  error = 0;
  return static_cast<Socket>(s);
}

DWORD Send(Socket socket, const std::uint8_t* bytes, std::size_t count, int limitMs) {
  const Clock::time_point deadline = DeadlineIn(static_cast<std::uint64_t>(std::max(limitMs, 0)));
  const SOCKET s = static_cast<SOCKET>(socket);
  std::size_t sent = 0;
  while (sent < count) {
    const int n = send(s, reinterpret_cast<const char*>(bytes + sent), static_cast<int>(count - sent), 0);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) return kLineLost;
    const int left = MillisecondsLeft(deadline);
    if (left == 0 || !Wait(s, true, left)) return ERROR_TIMEOUT;
  }
  return 0;
}

DWORD Receive(Socket socket, std::uint8_t* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  const int n =
      recv(static_cast<SOCKET>(socket), reinterpret_cast<char*>(buffer), static_cast<int>(capacity), 0);
  if (n > 0) {
    got = static_cast<std::size_t>(n);
    return 0;
  }
  if (n == 0) return kLineLost;  // the server closed the connection
  return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : kLineLost;
}

void WaitReadable(Socket socket, int limitMs) { Wait(static_cast<SOCKET>(socket), false, limitMs); }

// Winsock does not say how much of what it took is still unsent; the server's unanswered question
// (remote_port.cpp) tells a server that takes nothing on every platform.
std::size_t Unsent(Socket) { return 0; }

void Close(Socket socket) { closesocket(static_cast<SOCKET>(socket)); }

}  // namespace comm::net
