// The TCP connection under a network serial port (remote_port.h), on the platform's sockets: each
// platform folder implements it (posix/ over BSD sockets, win32/ over Winsock). Every call returns at
// once or within the limit given; none waits for ever.
//
//   Endpoint      one address of a host, as the system's socket address holds it
//   Resolve       the host's addresses (IPv4 and IPv6 alike) in the order the system gives them
//   ConnectTo     connects to one address within the limit and returns a connected socket with
//                 TCP_NODELAY that never blocks
//   Send          sends all the bytes, waiting for room within the limit
//   Receive       takes what has arrived, never waits: 0 bytes when nothing has
//   WaitReadable  waits within the limit until something arrives (or the connection ends)
//   Unsent        bytes given to the socket that it has not sent yet because the peer's window is full
//                 (the peer takes nothing); 0 where the system does not say
//   Close         closes the socket
//   kLineLost     the error code a closed or reset connection gives (kErrorConnectionLost), which
//                 comm::PortLost takes for a device gone as it takes a pulled adapter's
//
// Errors are codes of GetLastError's kind: the platform's own (kLineLost) or the network port's
// (kErrorNameUnknown ..., in the layer's list: port_errors.h), which comm::DescribeError explains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "port_errors.h"

namespace comm::net {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

extern const DWORD kLineLost;

struct Endpoint {
  int family = 0;
  std::vector<std::uint8_t> address;  // the socket address's bytes
};

// The system's list of addresses (struct addrinfo, the same on both platforms) as endpoints.
template <class AddressInfo>
void AddEndpoints(const AddressInfo* list, std::vector<Endpoint>& endpoints) {
  for (const AddressInfo* a = list; a != nullptr; a = a->ai_next) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(a->ai_addr);
    endpoints.push_back({a->ai_family, std::vector<std::uint8_t>(bytes, bytes + a->ai_addrlen)});
  }
}

// Error 0 with at least one address, or the reason (kErrorNameUnknown when the name has none).
DWORD Resolve(const std::string& host, const std::string& port, std::vector<Endpoint>& endpoints);
// On success the socket and error 0; else kNoSocket and the reason.
Socket ConnectTo(const Endpoint& endpoint, int limitMs, DWORD& error);
DWORD Send(Socket socket, const std::uint8_t* bytes, std::size_t count, int limitMs);
// Bytes taken into `buffer` (at most `capacity`) in `got`; an error when the connection has ended.
DWORD Receive(Socket socket, std::uint8_t* buffer, std::size_t capacity, std::size_t& got);
void WaitReadable(Socket socket, int limitMs);
std::size_t Unsent(Socket socket);
void Close(Socket socket);

}  // namespace comm::net
