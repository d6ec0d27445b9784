#include "tap.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

void MakeRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return;
  cfmakeraw(&settings);
  cfsetspeed(&settings, B9600);
  tcsetattr(fd, TCSANOW, &settings);
}

// A tap that nobody reads drops what does not fit at once (wait false): the line never waits for it.
void WriteAll(int fd, const unsigned char* bytes, std::size_t count, bool wait = true) {
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (!wait) return;
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 200) <= 0) return;  // nobody drains it: the bytes are dropped, as a wire drops them
  }
}

}  // namespace

Tap::Tap(const std::string& folder, const std::string& devicePort) : folder_(folder) {
  device_ = open(devicePort.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (device_ < 0) throw std::runtime_error("the tap cannot open the device's side " + devicePort);
  MakeRaw(device_);
  host_ = Open(HostPort());
  taps_[0] = Open(TapPort(Side::Host));
  taps_[1] = Open(TapPort(Side::Device));
  relay_ = std::thread([this] { Run(); });
}

Tap::~Tap() {
  stop_ = true;
  relay_.join();
  for (End* end : {&host_, &taps_[0], &taps_[1]}) {
    if (end->slave >= 0) close(end->slave);
    if (end->master >= 0) close(end->master);
  }
  close(device_);
  unlink(HostPort().c_str());
  unlink(TapPort(Side::Host).c_str());
  unlink(TapPort(Side::Device).c_str());
}

Tap::End Tap::Open(const std::string& link) {
  End end;
  char name[128] = {};
  if (openpty(&end.master, &end.slave, name, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  fcntl(end.master, F_SETFL, fcntl(end.master, F_GETFL) | O_NONBLOCK);
  fcntl(end.master, F_SETFD, FD_CLOEXEC);
  fcntl(end.slave, F_SETFD, FD_CLOEXEC);
  // Raw from the start: a terminal's echo would send the tap's own bytes back.
  MakeRaw(end.slave);
  const std::string temporary = link + ".new";
  unlink(temporary.c_str());
  if (symlink(name, temporary.c_str()) != 0 || rename(temporary.c_str(), link.c_str()) != 0)
    throw std::runtime_error("the tap cannot make the link " + link);
  return end;
}

void Tap::Pull(Side side) {
  std::lock_guard<std::mutex> guard(lock_);
  End& end = taps_[side == Side::Host ? 0 : 1];
  unlink(TapPort(side).c_str());
  close(end.slave);
  close(end.master);
  end = End{};
}

void Tap::Plug(Side side) {
  std::lock_guard<std::mutex> guard(lock_);
  taps_[side == Side::Host ? 0 : 1] = Open(TapPort(side));
}

void Tap::InjectFromHost(const std::vector<unsigned char>& bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  inject_.insert(inject_.end(), bytes.begin(), bytes.end());
}

void Tap::Run() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point hostHeard = Clock::now();
  unsigned char bytes[1024];
  while (!stop_) {
    std::unique_lock<std::mutex> guard(lock_);
    pollfd p[4] = {{host_.master, POLLIN, 0},
                   {device_, POLLIN, 0},
                   {taps_[0].master, POLLIN, 0},
                   {taps_[1].master, POLLIN, 0}};
    guard.unlock();
    poll(p, 4, 10);
    guard.lock();
    // The fds may have changed while polling (a tap pulled); each is read as it is now.
    const int hostTap = taps_[0].master, deviceTap = taps_[1].master;
    if (const ssize_t n = read(host_.master, bytes, sizeof bytes); n > 0) {
      WriteAll(device_, bytes, static_cast<std::size_t>(n));
      WriteAll(hostTap, bytes, static_cast<std::size_t>(n), false);
      fromHost_ += static_cast<std::size_t>(n);
      hostHeard = Clock::now();
    }
    if (const ssize_t n = read(device_, bytes, sizeof bytes); n > 0) {
      WriteAll(host_.master, bytes, static_cast<std::size_t>(n));
      WriteAll(deviceTap, bytes, static_cast<std::size_t>(n), false);
      fromDevice_ += static_cast<std::size_t>(n);
    }
    for (const int tap : {hostTap, deviceTap}) {
      if (tap < 0) continue;
      if (const ssize_t n = read(tap, bytes, sizeof bytes); n > 0)
        monitorWrote_ += static_cast<std::size_t>(n);
    }
    if (!inject_.empty() && Clock::now() - hostHeard >= std::chrono::milliseconds(80)) {
      WriteAll(device_, inject_.data(), inject_.size());
      WriteAll(hostTap, inject_.data(), inject_.size(), false);
      fromHost_ += inject_.size();
      inject_.clear();
      hostHeard = Clock::now();
    }
  }
}
