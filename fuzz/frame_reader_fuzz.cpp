// Fuzz target: the simulator's frame reader (sim/frame_reader.h), a pure function of the bytes it is
// fed and the times it is told.
//
// Input, front to back, until it ends: an op byte; op % 8 == 0 gives up waiting (Expire) after a
// pause of the next byte in milliseconds times 2; op % 8 == 1 forgets a partial frame (Reset); any other
// op feeds a read of the next byte's count (modulo 80) of bytes, the next byte in milliseconds after
// the last one.
//
// What must hold, besides what the sanitizers catch:
//   - every byte fed comes out again in exactly one event, in order (bytes a Reset forgot excepted),
//     and what is not out yet is the partial frame the reader still holds;
//   - the partial frame is shorter than the longest frame the reader accepts: memory stays bounded
//     whatever the host sends;
//   - a frame event is a whole frame with its length byte and good check bytes; a bad-check event
//     starts with FCh and is no longer than its length byte; a junk event is not empty;
//   - a deadline exists exactly when a partial frame is waiting, and giving up at the end of time
//     leaves nothing waiting.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame_reader.h"
#include "fuzz_input.h"

namespace {

using sim::FrameReader;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "frame_reader_fuzz: %s\n", what.c_str());
  std::abort();
}

struct Checker {
  sim::Bytes expected;  // every byte fed, minus those a Reset forgot
  std::size_t out = 0;  // how many of them events have given back

  void Take(const std::vector<FrameReader::Event>& events) {
    for (const FrameReader::Event& e : events) {
      switch (e.kind) {
        case FrameReader::Event::kFrame:
          if (e.bytes.size() < sim::kMinFrame || e.bytes[0] != sim::kSync || e.bytes[1] != e.bytes.size() ||
              !sim::CheckOk(e.bytes))
            Finding("a frame event that is not a sound frame");
          break;
        case FrameReader::Event::kBadCrc:
          if (e.bytes.empty() || e.bytes[0] != sim::kSync || e.bytes.size() < 2 ||
              e.bytes.size() > e.bytes[1])
            Finding("a bad-check event that is not a damaged frame");
          break;
        case FrameReader::Event::kJunk:
          if (e.bytes.empty()) Finding("an empty junk event");
          break;
      }
      if (out + e.bytes.size() > expected.size() ||
          !std::equal(e.bytes.begin(), e.bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(out)))
        Finding("events do not give back the bytes fed, in order");
      out += e.bytes.size();
    }
  }
  void Holds(const FrameReader& reader) const {
    if (out + reader.Pending() != expected.size()) Finding("bytes were lost or made up");
    if (reader.Pending() >= FrameReader::kMaxLength) Finding("the partial frame outgrew the longest frame");
    if (reader.Deadline().has_value() != (reader.Pending() > 0))
      Finding("a deadline without a partial frame");
    if (reader.Pending() > 0 && expected[out] != sim::kSync)
      Finding("the partial frame does not start with FCh");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  FrameReader reader;
  Checker check;
  FrameReader::Clock::time_point now{};
  std::vector<FrameReader::Event> events;
  while (!in.Empty()) {
    const std::uint8_t op = in.Byte();
    events.clear();
    if (op % 8 == 0) {
      now += std::chrono::milliseconds(2 * in.Byte());
      reader.Expire(now, events);
    } else if (op % 8 == 1) {
      check.expected.resize(check.expected.size() - reader.Pending());
      reader.Reset();
    } else {
      const std::size_t count = in.Byte() % 80;
      now += std::chrono::milliseconds(in.Byte());
      const sim::Bytes bytes = in.Take(count);
      check.expected.insert(check.expected.end(), bytes.begin(), bytes.end());
      reader.Feed(bytes.data(), bytes.size(), now, events);
    }
    check.Take(events);
    check.Holds(reader);
  }
  events.clear();
  reader.Expire(now + std::chrono::hours(1), events);
  check.Take(events);
  check.Holds(reader);
  if (reader.Pending() != 0 || check.out != check.expected.size())
    Finding("bytes still held at the end of time");
  return 0;
}
