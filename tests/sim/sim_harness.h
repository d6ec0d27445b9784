// Test kit for id003-sim: the simulator as a child process, and a host on its pseudo-terminal.
//
//   Crc, Frame     CRC-16/KERMIT computed here on its own, and a host frame closed with it
//   Hex, Unhex     bytes as "FC 05 11 27 56" and back
//   SimProcess     starts the real binary with --trace to a file of its own; talks to its standard input
//                  and output; sends signals; waits (bounded) for its end; reads the trace
//   Host           opens the device path as a serial port (raw, 9600 8E1) and exchanges frames with
//                  bounded waits
//   TraceLine      one parsed line of the trace
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace simtest {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

std::uint16_t Crc(const Bytes& bytes);
Bytes Frame(const Bytes& body);
inline Bytes Frame(std::initializer_list<std::uint8_t> body) { return Frame(Bytes(body)); }
std::string Hex(const Bytes& bytes);
Bytes Unhex(const std::string& text);

// Every wait in these tests is bounded by this; a healthy run never comes near it.
constexpr auto kPatience = 10s;

struct TraceLine {
  double ms = 0;
  std::string who;   // "host", "dev" or "#"
  std::string kind;  // "" for a frame, else "bad", "junk", "noise", "garbage", "flood"; for "#" the note
  Bytes bytes;
};

class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args = {});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The first line of standard output: the device path.
  const std::string& DevicePath() const { return path_; }
  const std::string& TracePath() const { return trace_; }
  // Sends one command line and returns the simulator's reply line (empty on timeout).
  std::string Command(const std::string& line);
  void Send(const std::string& text);
  std::optional<std::string> ReadLine(std::chrono::milliseconds limit = kPatience);
  void CloseStdin();
  void Signal(int signal);
  // The exit status as waitpid reports it, or nothing if it did not end in time.
  std::optional<int> WaitExit(std::chrono::milliseconds limit = kPatience);
  std::vector<TraceLine> Trace() const;

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string outBuffer_;
  std::string path_, trace_;
};

class Host {
 public:
  explicit Host(const std::string& path);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  bool Ok() const { return fd_ >= 0; }
  void Write(const Bytes& bytes);
  // The next complete frame (by its LNG), skipping bytes before an FCh; empty on timeout.
  Bytes ReadFrame(std::chrono::milliseconds limit = kPatience);
  // Writes a frame and reads the answer.
  Bytes Exchange(const Bytes& frame) {
    Write(frame);
    return ReadFrame();
  }
  // Reads what arrives until `count` bytes have come or `limit` passes.
  Bytes ReadBytes(std::size_t count, std::chrono::milliseconds limit = kPatience);
  // Waits for the device side to go away: a read fails or hangs up.
  bool SeesHangUp(std::chrono::milliseconds limit = kPatience);

 private:
  int fd_ = -1;
  Bytes buffer_;
};

}  // namespace simtest
