#include "host.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;
using wire::Bytes;

int MsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

Host::Host(const std::string& path) {
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return;
  termios tio{};
  tcgetattr(fd_, &tio);
  cfmakeraw(&tio);
  tio.c_cflag = (tio.c_cflag & ~(CSIZE | CSTOPB | PARODD)) | CS8 | PARENB | CREAD | CLOCAL;
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  tcsetattr(fd_, TCSANOW, &tio);
}

Host::~Host() {
  if (fd_ >= 0) close(fd_);
}

void Host::Write(const Bytes& bytes) {
  if (fd_ >= 0) (void)!write(fd_, bytes.data(), bytes.size());
}

bool Host::Fill(std::chrono::steady_clock::time_point end) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, MsLeft(end)) <= 0) return false;
  std::uint8_t chunk[256];
  const ssize_t n = read(fd_, chunk, sizeof chunk);
  if (n <= 0) return false;
  buffer_.insert(buffer_.end(), chunk, chunk + n);
  return true;
}

Bytes Host::ReadBytes(std::size_t count, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (buffer_.size() < count && Fill(end)) {
  }
  const auto take = static_cast<std::ptrdiff_t>(std::min(count, buffer_.size()));
  Bytes bytes(buffer_.begin(), buffer_.begin() + take);
  buffer_.erase(buffer_.begin(), buffer_.begin() + take);
  return bytes;
}

std::vector<Host::Arrival> Host::ReadArrivals(std::size_t count, std::chrono::milliseconds limit) {
  std::vector<Arrival> arrivals;
  const auto end = Clock::now() + limit;
  std::size_t got = 0;
  for (; got < count && Fill(end); buffer_.clear()) {
    arrivals.push_back({Clock::now(), buffer_.size()});
    got += buffer_.size();
  }
  return arrivals;
}

Bytes Host::ReadFrame(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  do {
    if (std::optional<Bytes> frame = wire::TakeFrame(buffer_)) return *frame;
  } while (Fill(end));
  return {};
}

bool Host::SeesHangUp(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, MsLeft(end)) <= 0) return false;
    if (p.revents & (POLLHUP | POLLERR)) return true;
    std::uint8_t chunk[256];
    const ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno != EAGAIN) return true;
    if (n == 0) return true;
  }
}
