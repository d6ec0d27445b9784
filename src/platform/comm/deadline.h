// The one clock every wait of the serial layer counts on, and what is left of a wait.
//
//   DeadlineIn        now plus that many milliseconds (at most about twelve days: a longer limit is
//                     as good as none and would overflow the clock)
//   MillisecondsLeft  what is left until the deadline, rounded up so that a wait never ends early;
//                     0 once it has passed
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace comm {

using Clock = std::chrono::steady_clock;

inline Clock::time_point DeadlineIn(std::uint64_t ms) {
  return Clock::now() + std::chrono::milliseconds(std::min<std::uint64_t>(ms, std::uint64_t{1} << 30));
}

inline int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
}

}  // namespace comm
