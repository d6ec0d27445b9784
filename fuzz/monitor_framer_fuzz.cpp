// zanbrel-monitor's framer (src/monitor/framer.h) on any bytes the line may carry, in reads of any size
// at any times: it gives every byte out once, in order, in pieces whose kinds are true to their bytes,
// at times that never go back, and holds nothing after the end.
//
// The input: one control byte per read (its low 6 bits the read's size, its high 2 how long the line
// paused before it: none, 5 ms, 19 ms or 40 ms), then the read's bytes; a control byte 0 asks whether
// the line is silent at that moment.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "monitor/framer.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using monitor::Piece;
  FuzzInput input(data, size);
  monitor::Framer framer(20000);
  std::vector<std::uint8_t> fed, given;
  monitor::Micros now = 0, last = 0;
  auto take = [&] {
    for (const Piece& piece : framer.Take()) {
      Check(!piece.bytes.empty());
      Check(piece.at >= last);
      last = piece.at;
      given.insert(given.end(), piece.bytes.begin(), piece.bytes.end());
      const std::size_t n = piece.bytes.size();
      switch (piece.kind) {
        case Piece::Kind::Frame:
          Check(n >= monitor::kMinLength && piece.bytes[0] == monitor::kSync && piece.bytes[1] == n);
          Check(monitor::CheckOf(piece.bytes.data(), n) == 0);  // a sound frame's own check is zero
          break;
        case Piece::Kind::BadCheck:
          Check(n >= monitor::kMinLength && piece.bytes[0] == monitor::kSync && piece.bytes[1] == n);
          Check(monitor::CheckOf(piece.bytes.data(), n) != 0);
          break;
        case Piece::Kind::Cut:
          Check(piece.bytes[0] == monitor::kSync && (n < 2 || n < piece.bytes[1]));
          break;
        case Piece::Kind::Junk: Check(n <= monitor::kMaxJunk); break;
      }
    }
  };
  while (!input.Empty()) {
    const std::uint8_t control = input.Byte();
    static constexpr monitor::Micros kPauses[] = {0, 5000, 19000, 40000};
    now += kPauses[control >> 6] + 1000;
    if (control == 0) {
      framer.Silence(now);
    } else {
      const std::vector<std::uint8_t> read = input.Take(control & 0x3F);
      fed.insert(fed.end(), read.begin(), read.end());
      framer.Feed(read.data(), read.size(), now);
    }
    take();
    Check(!framer.Pending() || framer.Horizon() >= last);
  }
  framer.End();
  take();
  Check(!framer.Pending());
  Check(given == fed);
  return 0;
}
