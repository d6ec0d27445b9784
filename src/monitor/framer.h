// The frames of one direction of the line, found by their structure alone: what a listen-only monitor
// makes of the bytes one port hears.
//
// A frame is SYNC (FCh), LNG (the whole frame's length, 5 at least), LNG - 4 bytes of command or status
// and data, and a CRC-16/KERMIT over everything before it, low byte first. The framer takes the bytes
// of each read with the time the read returned, and cuts them into pieces:
//   Frame     a frame whose check bytes are right
//   BadCheck  LNG bytes from a SYNC whose check bytes are wrong (a damaged frame)
//   Cut       a frame begun and not finished before the line fell silent (or the port went)
//   Junk      bytes that begin no frame: before a SYNC, or a SYNC whose LNG is below 5
// When a frame fails (a bad check or a cut), the next SYNC inside it that begins a sound frame is where
// the frames go on, and what came before it is junk; failing that, the failed frame is one piece and
// the search goes on after it. Each byte's time is estimated from its read's: a read of n bytes that
// returned at t holds bytes that left the wire one byte time (11 bits at 9600 baud) apart, the last at
// t, and no byte is older than the byte before it; a piece's time is its first byte's.
//
// The line falls silent when no byte has come for `silence` (Silence is told the time; a read that
// comes after such a pause first ends what was pending). A read that returned nothing is told too
// (Quiet): bytes a later read takes came after it, so none is stamped older, and Horizon, the oldest
// time a piece still to come can have, moves on while the line is quiet. A framer made with no silence never cuts by
// time (a record of reads, whose pauses say nothing of the line's): only End cuts. Junk that runs on
// without a SYNC is given out every kMaxJunk bytes, so nothing grows without bound.
//
//   CheckOf     CRC-16/KERMIT of some bytes
//   Framer      Feed a read, Quiet (a read that took nothing), Silence at a time, End, Take the
//               pieces found, Horizon
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace monitor {

using Byte = std::uint8_t;
using Micros = std::int64_t;  // a monotonic time in microseconds

inline constexpr Byte kSync = 0xFC;
inline constexpr Byte kMinLength = 5;
inline constexpr Micros kByteMicros = 1146;  // 11 bits (start, 8 data, parity, stop) at 9600 baud
inline constexpr std::size_t kMaxJunk = 256;

std::uint16_t CheckOf(const Byte* bytes, std::size_t count);

struct Piece {
  enum class Kind { Frame, BadCheck, Cut, Junk };
  Kind kind;
  std::vector<Byte> bytes;
  Micros at;  // the first byte's time
};

class Framer {
 public:
  // silence: how long the line may pause inside a frame; 0: it never cuts by time.
  explicit Framer(Micros silence) : silence_(silence) {}

  void Feed(const Byte* bytes, std::size_t count, Micros readAt);
  void Quiet(Micros readAt);
  void Silence(Micros now);
  void End();
  std::vector<Piece> Take();

  bool Pending() const { return !bytes_.empty(); }
  Micros Horizon() const { return stamps_.empty() ? floor_ : stamps_.front(); }

 private:
  void Cut(bool final);
  static std::size_t Next(const Byte* b, std::size_t n, bool final, Piece::Kind& kind);
  static std::size_t Failed(const Byte* b, std::size_t n, std::size_t length, Piece::Kind failure, bool final,
                            Piece::Kind& kind);

  Micros silence_;
  std::vector<Byte> bytes_;
  std::vector<Micros> stamps_;
  Micros last_ = 0;   // the last byte's time
  Micros floor_ = 0;  // when the last read returned: later bytes are no older
  std::vector<Piece> pieces_;
};

}  // namespace monitor
