// Test kit: a tap on a line, as a Y cable gives a monitor one: a relay between the host's side and the
// device's that copies each direction to a port of its own, the monitor's two ports.
//
// The host's side is a fresh pseudo-terminal (HostPort, a link in the tap's folder: what the host
// opens); the device's is a port the relay opens itself (id003-sim's --link). Whatever the host
// writes goes to the device and to the host tap (TapPort(Host)); whatever the device writes goes to
// the host and to the device tap (TapPort(Device)). Each tap is a pseudo-terminal in raw mode behind
// a link of the folder, so a tap pulled out (Pull: both sides closed, the link gone) can be plugged in
// again (Plug: a new one, the link pointed at it). Every byte read back from a tap's own side, which
// is only what the monitor wrote to its port, is counted (MonitorWrote): the test wants none.
// InjectFromHost puts bytes on the host's line as if the host had sent them (noise, a damaged frame),
// once the host has been quiet for 80 ms, so they never split one of its frames.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Tap {
 public:
  enum class Side { Host, Device };

  // folder: where the links go; devicePort: the device's side (a path the relay opens).
  Tap(const std::string& folder, const std::string& devicePort);
  ~Tap();
  Tap(const Tap&) = delete;
  Tap& operator=(const Tap&) = delete;

  std::string HostPort() const { return folder_ + "/host"; }
  std::string TapPort(Side side) const {
    return folder_ + (side == Side::Host ? "/tap-host" : "/tap-device");
  }

  void Pull(Side side);
  void Plug(Side side);
  void InjectFromHost(const std::vector<unsigned char>& bytes);
  std::size_t MonitorWrote() const { return monitorWrote_; }
  // Bytes relayed in each direction so far.
  std::size_t Relayed(Side from) const { return from == Side::Host ? fromHost_ : fromDevice_; }

 private:
  struct End {
    int master = -1;
    int slave = -1;  // held open, so the master never sees a hang-up between the monitor's opens
  };
  End Open(const std::string& link);
  void Run();

  std::string folder_;
  End host_, taps_[2];
  int device_ = -1;
  mutable std::mutex lock_;
  std::vector<unsigned char> inject_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> monitorWrote_{0}, fromHost_{0}, fromDevice_{0};
  std::thread relay_;
};
