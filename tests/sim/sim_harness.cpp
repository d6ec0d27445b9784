#include "sim_harness.h"

#include <algorithm>

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace simtest {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

std::uint16_t Crc(const Bytes& bytes) {
  std::uint16_t crc = 0x0000;
  for (std::uint8_t b : bytes) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool lsb = ((crc ^ (b >> bit)) & 1) != 0;
      crc >>= 1;
      if (lsb) crc ^= 0x8408;
    }
  }
  return crc;
}

Bytes Frame(const Bytes& body) {
  Bytes frame(body.size() + 2);
  frame[0] = 0xFC;
  frame[1] = static_cast<std::uint8_t>(body.size() + 4);
  std::copy(body.begin(), body.end(), frame.begin() + 2);
  const std::uint16_t crc = Crc(frame);
  frame.push_back(crc & 0xFF);
  frame.push_back(crc >> 8);
  return frame;
}

std::string Hex(const Bytes& bytes) {
  std::string text;
  char pair[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    text += (i ? " " : "") + std::string(pair);
  }
  return text;
}

Bytes Unhex(const std::string& text) {
  Bytes bytes;
  std::istringstream in(text);
  for (std::string word; in >> word;)
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
  return bytes;
}

// --- the simulator process ---------------------------------------------------------------------------

SimProcess::SimProcess(std::vector<std::string> args) {
  static std::atomic<int> serial{0};
  trace_ = testing::TempDir() + "/id003-sim-" + std::to_string(getpid()) + "-" + std::to_string(serial++) +
           ".trace";
  args.insert(args.begin(), {ID003_SIM_PATH, "--trace", trace_});
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
  if (auto line = ReadLine()) path_ = *line;
}

SimProcess::~SimProcess() {
  if (in_ >= 0) close(in_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(out_);
  std::remove(trace_.c_str());
}

void SimProcess::Send(const std::string& text) {
  if (in_ >= 0) (void)!write(in_, text.data(), text.size());
}

std::string SimProcess::Command(const std::string& line) {
  Send(line + "\n");
  return ReadLine().value_or("");
}

std::optional<std::string> SimProcess::ReadLine(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    const auto newline = outBuffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = outBuffer_.substr(0, newline);
      outBuffer_.erase(0, newline + 1);
      return line;
    }
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, MsLeft(end)) <= 0) return std::nullopt;
    char buffer[512];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    outBuffer_.append(buffer, static_cast<std::size_t>(n));
  }
}

void SimProcess::CloseStdin() {
  close(in_);
  in_ = -1;
}

void SimProcess::Signal(int signal) { kill(pid_, signal); }

std::optional<int> SimProcess::WaitExit(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return status;
    }
    if (Clock::now() >= end) return std::nullopt;
    usleep(10'000);
  }
  return std::nullopt;
}

std::vector<TraceLine> SimProcess::Trace() const {
  std::vector<TraceLine> lines;
  std::ifstream file(trace_);
  for (std::string text; std::getline(file, text);) {
    std::istringstream in(text);
    TraceLine line;
    in >> line.ms >> line.who;
    std::string rest;
    std::getline(in >> std::ws, rest);
    if (line.who == "#") {
      line.kind = rest;
    } else {
      std::istringstream words(rest);
      std::string first;
      words >> first;
      if (first.size() != 2) {
        line.kind = first;
        std::getline(words >> std::ws, rest);
      }
      line.bytes = Unhex(rest);
    }
    lines.push_back(line);
  }
  return lines;
}

// --- the host ------------------------------------------------------------------------------------------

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

Bytes Host::ReadBytes(std::size_t count, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (buffer_.size() < count) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, MsLeft(end)) <= 0) break;
    std::uint8_t chunk[256];
    const ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n <= 0) break;
    buffer_.insert(buffer_.end(), chunk, chunk + n);
  }
  const std::size_t take = std::min(count, buffer_.size());
  Bytes bytes(buffer_.begin(), buffer_.begin() + static_cast<long>(take));
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(take));
  return bytes;
}

Bytes Host::ReadFrame(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    while (!buffer_.empty() && buffer_[0] != 0xFC) buffer_.erase(buffer_.begin());
    if (buffer_.size() >= 2 && buffer_.size() >= buffer_[1]) return ReadBytes(buffer_[1], 0ms);
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, MsLeft(end)) <= 0) return {};
    std::uint8_t chunk[256];
    const ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n <= 0) return {};
    buffer_.insert(buffer_.end(), chunk, chunk + n);
  }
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

}  // namespace simtest
