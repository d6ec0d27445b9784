// The two directions in one order, and each piece as a line of the monitor's output.
//
// Each direction's pieces come in their own order; the timeline puts them in the order of their
// times. A piece is given out once nothing older can still come from the other direction: the other
// port's horizon is the oldest time a piece of its own can yet have (its framer's pending bytes, or
// the time its last read returned: what arrives later is stamped later). A direction that is not
// monitored, or whose port is gone, has no horizon (kNever). At equal times the host goes first.
//
// A line: the time, the direction ("host" or "device"), the bytes in hex, and what they mean
// (meaning.h), or a mark for a damaged frame ("[bad check bytes ...]"), a cut frame ("[cut]") and
// junk ("[junk]"). The first device piece after a host frame tells how long after the request it
// came (first byte to first byte), when the times are the line's.
//
//   Heard     a piece and the direction it came from
//   Timeline  Add each direction's pieces, Release those whose turn has come, ReleaseAll at the end
//   Narrator  Line: the text after the time for each piece given out, in order
#pragma once

#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "monitor/framer.h"
#include "monitor/meaning.h"

namespace monitor {

inline constexpr Micros kNever = std::numeric_limits<Micros>::max();

struct Heard {
  Direction from;
  Piece piece;
};

class Timeline {
 public:
  void Add(Direction from, std::vector<Piece> pieces);
  std::vector<Heard> Release(Micros hostHorizon, Micros deviceHorizon);
  std::vector<Heard> ReleaseAll() { return Release(kNever, kNever); }
  std::size_t Waiting() const { return host_.size() + device_.size(); }

 private:
  std::deque<Piece> host_, device_;
};

class Narrator {
 public:
  // answerTimes false: no answer's time is told (a trace's reads come after the tool's own pause).
  explicit Narrator(bool answerTimes = true) : answerTimes_(answerTimes) {}
  std::string Line(const Heard& heard);

 private:
  bool answerTimes_;
  bool asked_ = false;  // a host frame (sound or damaged) has gone out and no device piece came since
  Micros askedAt_ = 0;
};

const char* DirectionName(Direction from);

}  // namespace monitor
