// Test kit: a TCP relay on 127.0.0.1 that holds what it carries for a fixed time each way, the network
// between a bench and a serial server across a city. It accepts one client at a time and connects it
// to the target port; each byte read is written on after the delay, in order, so the stream is what it
// was, only later. It can also stop taking the client's bytes (a server that stopped reading: they
// wait in the sockets) and stop passing on the target's (a server that stopped answering).
//
//   DelayRelay      starts listening on a free port and its thread; fails the test when it cannot
//   Name            the port's name for the tool, "rfc2217://127.0.0.1:PORT"
//   StopReading     from now on nothing of the client's is read (false: read again)
//   StopAnswering   from now on nothing of the target's reaches the client (false: pass it on again)
//   Carried         bytes passed on so far, client to target
//   the destructor  closes every connection and ends the thread
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

class DelayRelay {
 public:
  DelayRelay(int targetPort, std::chrono::milliseconds eachWay);
  ~DelayRelay();
  DelayRelay(const DelayRelay&) = delete;
  DelayRelay& operator=(const DelayRelay&) = delete;

  int Port() const { return port_; }
  std::string Name() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
  void StopReading(bool stop) { stopReading_ = stop; }
  void StopAnswering(bool stop) { stopAnswering_ = stop; }
  std::size_t Carried() const { return carried_; }

 private:
  void Run();

  int target_;
  std::chrono::milliseconds delay_;
  int listener_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopReading_{false}, stopAnswering_{false}, quit_{false};
  std::atomic<std::size_t> carried_{0};
  std::thread thread_;
};
