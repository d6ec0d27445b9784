#include "delay_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One direction of a connection: what was read, each part with the time it may be written on.
struct Way {
  struct Part {
    std::vector<unsigned char> bytes;
    Clock::time_point due;
  };
  std::deque<Part> parts;

  // Writes what is due; false when the far side is gone.
  bool Flush(int to, Clock::time_point now) {
    while (!parts.empty() && parts.front().due <= now) {
      auto& bytes = parts.front().bytes;
      const ssize_t n = send(to, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
      bytes.erase(bytes.begin(), bytes.begin() + n);
      if (!bytes.empty()) return true;
      parts.pop_front();
    }
    return true;
  }
  std::optional<Clock::time_point> Next() const {
    if (parts.empty()) return std::nullopt;
    return parts.front().due;
  }
};

void NoDelay(int fd) {
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int ConnectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    NoDelay(fd);
    return fd;
  }
  if (fd >= 0) close(fd);
  return -1;
}

}  // namespace

DelayRelay::DelayRelay(int targetPort, std::chrono::milliseconds eachWay)
    : target_(targetPort), delay_(eachWay) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 4) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    ADD_FAILURE() << "the relay cannot listen on 127.0.0.1";
    return;
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

DelayRelay::~DelayRelay() {
  quit_ = true;
  if (wake_[1] >= 0) (void)!write(wake_[1], "q", 1);
  if (thread_.joinable()) thread_.join();
  for (int fd : {listener_, wake_[0], wake_[1]})
    if (fd >= 0) close(fd);
}

void DelayRelay::Run() {
  int client = -1, server = -1;
  Way up, down;  // client to target, target to client
  const auto drop = [&] {
    for (int* fd : {&client, &server})
      if (*fd >= 0) close(*fd), *fd = -1;
    up.parts.clear();
    down.parts.clear();
  };
  while (!quit_) {
    const Clock::time_point now = Clock::now();
    if (client >= 0 && (!up.Flush(server, now) || !down.Flush(client, now))) drop();
    // Poll at least every 20 ms, so that a change of StopReading or StopAnswering is seen soon.
    auto next = now + 20ms;
    for (const Way* way : {&up, &down})
      if (const auto due = way->Next()) next = std::min(next, *due);
    pollfd fds[4] = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
    nfds_t n = 2;
    const int clientAt = client >= 0 && !stopReading_ ? static_cast<int>(n++) : -1;
    if (clientAt >= 0) fds[clientAt] = {client, POLLIN, 0};
    const int serverAt = server >= 0 && !stopAnswering_ ? static_cast<int>(n++) : -1;
    if (serverAt >= 0) fds[serverAt] = {server, POLLIN, 0};
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    if (poll(fds, n, static_cast<int>(std::max<long>(0, wait)) + (next > now ? 1 : 0)) <= 0) continue;
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      const int fresh = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fresh >= 0) {
        drop();  // one client at a time, as the server keeps it
        NoDelay(fresh);
        client = fresh;
        server = ConnectTo(target_);
        if (server < 0) drop();
        continue;
      }
    }
    const auto take = [&](int at, int from, Way& way, bool count) {
      if (at < 0 || !fds[at].revents) return true;
      std::vector<unsigned char> bytes(4096);
      const ssize_t got = recv(from, bytes.data(), bytes.size(), MSG_DONTWAIT);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return false;
      if (got < 0) return true;
      bytes.resize(static_cast<std::size_t>(got));
      if (count) carried_ += bytes.size();
      way.parts.push_back({std::move(bytes), Clock::now() + delay_});
      return true;
    };
    if (!take(clientAt, client, up, true) || !take(serverAt, server, down, false)) drop();
  }
  drop();
}
