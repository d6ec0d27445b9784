// The device's receiver: turns the byte stream from the host into frames.
//
// It hunts for SYNC FCh, takes the next byte as LNG and waits, across as many reads as it takes, for the
// whole frame. Every byte it is given comes out again in exactly one event, in order:
//   kFrame   a frame whose check bytes are right
//   kBadCrc  a frame of the announced length whose check bytes are wrong. When another FCh lies inside
//            it, the damaged frame is taken to end just before that FCh and reading goes on from there,
//            so a frame the host sent after a broken one is not lost.
//   kJunk    bytes that belong to no frame: what came before an FCh, an FCh whose LNG is impossible
//            (below 5 or above kMaxLength), and a partial frame that saw no byte for the inter-byte
//            timeout (its FCh is dropped and the rest is read again, as it may hold a frame).
//
// It does no I/O and reads no clock: the caller passes the time of each read, and asks Deadline() when
// a waiting partial frame runs out of time, so it can be tested and fuzzed as a pure function.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "frame.h"

namespace sim {

class FrameReader {
 public:
  using Clock = std::chrono::steady_clock;
  // No command this device takes is longer than 6 bytes; a longer LNG is a damaged length byte.
  static constexpr std::size_t kMaxLength = 64;
  // At 9600 baud the bytes of one frame follow each other within about a millisecond.
  static constexpr std::chrono::milliseconds kDefaultTimeout{100};

  struct Event {
    enum Kind { kFrame, kBadCrc, kJunk } kind;
    Bytes bytes;
    bool operator==(const Event&) const = default;
  };

  explicit FrameReader(Clock::duration interByteTimeout = kDefaultTimeout) : timeout_(interByteTimeout) {}

  // Takes the bytes of one read made at `now`; appends what they complete to `out`.
  void Feed(const std::uint8_t* data, std::size_t n, Clock::time_point now, std::vector<Event>& out);
  // Gives up a partial frame whose last byte came at least the timeout before `now`.
  void Expire(Clock::time_point now, std::vector<Event>& out);
  // When Expire has work to do, if a partial frame is waiting.
  std::optional<Clock::time_point> Deadline() const;
  // Forgets a partial frame without reporting it (the line was pulled).
  void Reset() { pending_.clear(); }
  std::size_t Pending() const { return pending_.size(); }

 private:
  // Reads pending_ as far as it goes; `junk` holds bytes already given up that precede it.
  void Scan(std::vector<Event>& out, Bytes junk = {});

  Clock::duration timeout_;
  Bytes pending_;  // starts with FCh when not empty
  Clock::time_point lastByte_{};
};

}  // namespace sim
