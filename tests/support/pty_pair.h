// Test kit: a fresh pseudo-terminal pair per test, the test playing the device on the master side.
//
//   PtyPair          opens the pair; the slave's path is what the tool opens as its port
//   PtyPair::Write   the device sends bytes
//   PtyPair::Read    what the host has sent, waiting up to a bound for a count of bytes
//   PtyPair::HangUp  the device goes away: both sides closed
//   ScopedEnv        sets an environment variable for one test (ZANBREL_COM1 and the like)
//   Responder        a device thread: answers each frame the host sends through a function
// The bytes are the wire kit's (wire.h).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "wire.h"

class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int Master() const { return master_; }
  void Write(const wire::Bytes& bytes);
  // Reads until `count` bytes have come or `limit` has passed; returns what came.
  wire::Bytes Read(std::size_t count, std::chrono::milliseconds limit = std::chrono::milliseconds(500));
  // Whatever the host has sent so far, without waiting.
  wire::Bytes Drain();
  // Closes both sides, as a pulled adapter takes the device away.
  void HangUp();

 private:
  int master_ = -1;
  int slave_ = -1;  // held open so the master never sees a hang-up between the host's opens
  std::string slavePath_;
};

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Plays a device on the master side: each complete frame from the host (found by its length byte) is
// recorded with the time it arrived and handed to the answer function, whose bytes are sent back at once.
class Responder {
 public:
  using Answer = std::function<wire::Bytes(const wire::Bytes& hostFrame)>;
  Responder(PtyPair& pty, Answer answer);
  ~Responder();

  struct Heard {
    wire::Bytes frame;
    std::chrono::steady_clock::time_point at;
  };
  std::vector<Heard> Frames();

 private:
  void Loop();
  PtyPair& pty_;
  Answer answer_;
  std::mutex lock_;
  std::vector<Heard> heard_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
