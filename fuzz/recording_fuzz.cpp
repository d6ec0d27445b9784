// Fuzz target: reading a recording for id003-sim --replay (sim/recording.h), a file from the field that
// may hold anything, and the story played from it (sim/replay.h).
//
// Input: the file itself, a host's trace, a monitor's log or a pcapng capture (the seeds are one of
// each).
//
// What must hold, besides what the sanitizers catch:
//   - a refusal names a line (or block) the file has, or the file as a whole, and gives a reason;
//   - a recording holds only sound frames, the host's and the device's, in times that never go back,
//     each host frame on a line of the file, the lines in order;
//   - the recorded host itself, its frames at their own times, is answered what the recorded device
//     answered, never departs, and leaves the story at its end (when no two of its frames share a
//     millisecond: of two polls at one time, the time cannot tell which saw the status change);
//   - a host that sends a frame the recording has not (a status request with data) departs at once.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "recording.h"
#include "replay.h"

namespace {

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "recording_fuzz: %s\n", what.c_str());
  std::abort();
}

// Beyond this a time added to a clock's time point could overflow: the story is still read.
constexpr long long kPlayableMs = 1'000'000'000'000LL;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = sim::ParseRecording(text);
  if (const auto* error = std::get_if<sim::RecordingError>(&read)) {
    if (error->why.empty()) Finding("a refusal without a reason");
    const std::size_t units =
        std::string(error->unit) == "line" ? 1 + std::count(text.begin(), text.end(), '\n') : size / 12 + 1;
    if (error->line > units) Finding("a refusal names a line or block past the file's end");
    return 0;
  }
  const sim::Recording& recording = std::get<sim::Recording>(read);
  if (recording.exchanges.empty()) Finding("a recording without a frame of the host's");
  long long last = 0;
  std::size_t line = 0;
  bool apart = true;  // no two frames of the host's in one millisecond
  for (const sim::Exchange& e : recording.exchanges) {
    if (!sim::CheckOk(e.host) || e.host[0] != sim::kSync || e.host[1] != e.host.size())
      Finding("a host frame that is not sound");
    for (const sim::Bytes& answer : e.answers)
      if (!sim::CheckOk(answer) || answer[0] != sim::kSync || answer[1] != answer.size())
        Finding("a device frame that is not sound");
    if (e.atMs < last || e.atMs < 0) Finding("times that go back");
    if (e.line < line || e.line == 0) Finding("lines out of order");
    apart = apart && (&e == &recording.exchanges.front() || e.atMs > last);
    last = e.atMs;
    line = e.line;
  }
  if (apart && last < kPlayableMs) {
    sim::Replay replay(recording);
    const auto t0 = std::chrono::steady_clock::time_point{};
    for (const sim::Exchange& e : recording.exchanges) {
      const auto reply = replay.Hear(e.host, t0 + std::chrono::milliseconds(e.atMs));
      if (reply.departure) Finding("the recorded host departed: " + reply.departure->why);
      if (reply.answers != e.answers) Finding("the recorded host was answered otherwise");
    }
    if (!replay.AtEnd()) Finding("the recorded host's story did not end");
  }
  sim::Replay other(recording);
  const sim::Bytes odd = sim::MakeFrame({0x11, 0x00});
  bool recorded = false;
  for (const sim::Exchange& e : recording.exchanges) recorded = recorded || e.host == odd;
  if (!recorded && !other.Hear(odd, std::chrono::steady_clock::time_point{}).departure)
    Finding("a frame the recording has not is no departure");
  return 0;
}
