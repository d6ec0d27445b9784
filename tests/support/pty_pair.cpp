#include "pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

using wire::Bytes;

PtyPair::PtyPair() {
  char name[128] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  slavePath_ = name;
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair() { HangUp(); }

void PtyPair::HangUp() {
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  slave_ = master_ = -1;
}

void PtyPair::Write(const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else {
      pollfd p{master_, POLLOUT, 0};
      if (poll(&p, 1, 1000) <= 0) throw std::runtime_error("device side cannot write");
    }
  }
}

Bytes PtyPair::Read(std::size_t count, std::chrono::milliseconds limit) {
  Bytes got;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (got.size() < count) {
    unsigned char buffer[512];
    const ssize_t n = read(master_, buffer, std::min(sizeof buffer, count - got.size()));
    if (n > 0) {
      got.insert(got.end(), buffer, buffer + n);
      continue;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{master_, POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
  return got;
}

Bytes PtyPair::Drain() { return Read(1 << 16, std::chrono::milliseconds(0)); }

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

Responder::Responder(PtyPair& pty, Answer answer)
    : pty_(pty), answer_(std::move(answer)), thread_([this] { Loop(); }) {}

Responder::~Responder() {
  stop_ = true;
  thread_.join();
}

std::vector<Responder::Heard> Responder::Frames() {
  std::lock_guard<std::mutex> guard(lock_);
  return heard_;
}

void Responder::Loop() {
  Bytes pending;
  while (!stop_) {
    pollfd p{pty_.Master(), POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    unsigned char buffer[512];
    const ssize_t n = read(pty_.Master(), buffer, sizeof buffer);
    if (n <= 0) continue;
    pending.insert(pending.end(), buffer, buffer + n);
    // Frames from the host are whole stored frames: SYNC, then LNG bytes in all.
    while (const std::optional<Bytes> frame = wire::TakeFrame(pending)) {
      {
        std::lock_guard<std::mutex> guard(lock_);
        heard_.push_back({*frame, std::chrono::steady_clock::now()});
      }
      const Bytes reply = answer_(*frame);
      if (!reply.empty()) pty_.Write(reply);
    }
  }
}
