// How a read ends under a port's read timeouts (COMMTIMEOUTS), as the system's serial driver reads
// them: one pure function that every kind of port reads by, so that a read means the same on each.
//
//   interval MAXDWORD, both totals 0       at once, with what has arrived, none if none (the link's)
//   interval MAXDWORD, multiplier MAXDWORD, constant c (0 < c < MAXDWORD)
//                                          as above once a byte is there, else the first byte waited
//                                          for up to c ms
//   otherwise                              when the count asked for has arrived, or the total limit
//                                          (multiplier * count + constant ms, none when 0) has passed,
//                                          or the interval (ms between two bytes once one came, none
//                                          when 0 or MAXDWORD) has passed; with what has arrived. So
//                                          interval 0, multiplier 0, constant N: the count, or N ms.
//                                          With no limit at all it waits for the whole count.
//
//   PlanRead  the read's plan for those timeouts and that count
#pragma once

#include <cstdint>

#include "serial_api.h"

namespace comm {

struct ReadPlan {
  bool waits = false;         // false: return at once with what has arrived
  bool endsWithAny = false;   // the read ends as soon as it holds a byte
  std::uint64_t totalMs = 0;  // the read ends this long after it began; 0: no such limit
  DWORD intervalMs = 0;       // the read ends when this passes with no byte, once one came; 0: none

  bool operator==(const ReadPlan&) const = default;
};

ReadPlan PlanRead(const COMMTIMEOUTS& timeouts, DWORD count);

}  // namespace comm
