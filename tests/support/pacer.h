// Test kit: the window's timer driven as the message loop drives it, Main's Timer1 ticking on a grid of
// 200 ms (its interval), at the pace of the display-free backend (headless::TimerPace). Each wait
// starts its grid at its own start with a tick at once; a tick that runs long is not made up for, so
// the next one comes at the first slot of the grid after it.
//
//   Pacer(bound)   with a bound, a tick that takes longer fails the test (the window would hang)
//   Tick           one tick now; Longest is the longest so far
//   For, Ticks     ticks on the grid for a span of time, or a count of ticks
//   Until          ticks until a condition holds (looked at before the first tick and after each one);
//                  false when it did not within the ticks given (50: ten seconds)
//   UntilLast      ... until the log's last line is `line` (at once when it is already)
//   UntilNew       ... until a line came after the call and the log's last line is `line`
//   UntilLogged    ... until `line` is among the lines logged after the call
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/forms/headless/headless_backend.h"
#include "ui/MUnit.h"

class Pacer {
 public:
  using Clock = headless::Clock;
  static constexpr std::chrono::milliseconds kGrid{200};
  static constexpr int kTicks = 50;

  explicit Pacer(std::optional<Clock::duration> bound = std::nullopt) : bound_(bound) {}

  void Tick() {
    const auto start = Clock::now();
    Main->Timer1->Tick();
    const auto took = Clock::now() - start;
    longest_ = std::max(longest_, took);
    if (bound_ && took >= *bound_)
      ADD_FAILURE() << "a tick took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                    << " ms: the window would hang";
  }
  Clock::duration Longest() const { return longest_; }
  long long LongestMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest_).count();
  }

  void For(Clock::duration span) {
    const auto end = Clock::now() + span;
    for (Begin(); Clock::now() < end; Wait()) Tick();
  }
  void Ticks(int count) {
    Begin();
    for (int i = 0; i < count; ++i, Wait()) Tick();
  }
  bool Until(const std::function<bool()>& done, int ticks = kTicks) {
    if (done()) return true;
    Begin();
    for (int i = 0; i < ticks; ++i, Wait()) {
      Tick();
      if (done()) return true;
    }
    return false;
  }

  bool UntilLast(const std::string& line, int ticks = kTicks) {
    return Until([&] { return !Log().empty() && Log().back() == line; }, ticks);
  }
  bool UntilNew(const std::string& line, int ticks = kTicks) {
    const std::size_t before = Log().size();
    return Until([&] { return Log().size() > before && Log().back() == line; }, ticks);
  }
  bool UntilLogged(const std::string& line, int ticks = kTicks) {
    const std::size_t before = Log().size();
    return Until(
        [&] {
          const auto from = Log().begin() + static_cast<std::ptrdiff_t>(std::min(before, Log().size()));
          return std::find(from, Log().end(), line) != Log().end();
        },
        ticks);
  }

 private:
  static const std::vector<std::string>& Log() { return Main->Memo1->Lines.Lines(); }
  void Begin() { pace_.Start(Clock::now(), kGrid); }
  // To the next slot of the grid after the tick that just ended.
  void Wait() {
    pace_.Ticked(Clock::now());
    std::this_thread::sleep_until(pace_.Due());
  }

  headless::TimerPace pace_;
  std::optional<Clock::duration> bound_;
  Clock::duration longest_{};
};
