// The simulator's frame reader on its own: byte streams in, frames, damaged frames and junk out.
#include "frame_reader.h"

#include <gtest/gtest.h>

#include "command.h"
#include "wire.h"

namespace {

using sim::FrameReader;
using Event = FrameReader::Event;
using wire::Frame;
using wire::Unhex;
using namespace std::chrono_literals;

const auto t0 = FrameReader::Clock::time_point{} + 1h;

Event Good(const wire::Bytes& b) { return {Event::kFrame, b}; }
Event Bad(const std::string& hex) { return {Event::kBadCrc, Unhex(hex)}; }
Event Junk(const std::string& hex) { return {Event::kJunk, Unhex(hex)}; }

std::vector<Event> FeedAll(FrameReader& reader, const std::vector<wire::Bytes>& reads) {
  std::vector<Event> out;
  auto at = t0;
  for (const auto& r : reads) {
    reader.Feed(r.data(), r.size(), at, out);
    at += 1ms;
  }
  return out;
}

wire::Bytes Cat(std::initializer_list<wire::Bytes> parts) {
  wire::Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(FrameReader, CheckValueIsKermitLowByteFirst) {
  EXPECT_EQ(sim::MakeFrame({0x11}), Unhex("FC 05 11 27 56"));
  EXPECT_EQ(sim::MakeFrame({0xC3, 0xFF}), Unhex("FC 06 C3 FF 7C D9"));
  for (std::uint8_t c : {0x40, 0x41, 0x50, 0x88, 0x8A}) EXPECT_EQ(sim::MakeFrame({c}), Frame({c}));
}

TEST(FrameReader, FindsFramesHoweverTheReadsCutThem) {
  const auto status = Frame({0x11}), inhibit = Frame({0xC3, 0x00}), stack = Frame({0x41});
  const auto stream = Cat({status, inhibit, stack});
  // Every way of cutting the stream in two, and byte by byte.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    FrameReader reader;
    const auto events = FeedAll(reader, {wire::Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)),
                                         wire::Bytes(stream.begin() + static_cast<long>(cut), stream.end())});
    EXPECT_EQ(events, (std::vector<Event>{Good(status), Good(inhibit), Good(stack)}));
    EXPECT_EQ(reader.Pending(), 0u);
  }
  FrameReader reader;
  std::vector<wire::Bytes> bytes;
  for (auto b : stream) bytes.push_back({b});
  EXPECT_EQ(FeedAll(reader, bytes), (std::vector<Event>{Good(status), Good(inhibit), Good(stack)}));
}

TEST(FrameReader, ResynchronisesAfterGarbageAndDamage) {
  const auto status = Frame({0x11});
  struct Case {
    const char* what;
    wire::Bytes stream;
    std::vector<Event> events;
  };
  const Case cases[] = {
      {"garbage before a frame", Cat({Unhex("00 13 FF"), status}), {Junk("00 13 FF"), Good(status)}},
      {"garbage between frames",
       Cat({status, Unhex("55"), status}),
       {Good(status), Junk("55"), Good(status)}},
      {"two frames in one read", Cat({status, status}), {Good(status), Good(status)}},
      {"wrong check bytes", Unhex("FC 05 11 27 57"), {Bad("FC 05 11 27 57")}},
      {"wrong check bytes, then a frame",
       Cat({Unhex("FC 05 11 00 00"), status}),
       {Bad("FC 05 11 00 00"), Good(status)}},
      {"length below 5", Cat({Unhex("FC 04 11 27"), status}), {Junk("FC 04 11 27"), Good(status)}},
      {"length 0", Cat({Unhex("FC 00"), status}), {Junk("FC 00"), Good(status)}},
      {"absurd length", Cat({Unhex("FC F0 11"), status}), {Junk("FC F0 11"), Good(status)}},
      {"a frame cut short by the next one",
       Cat({Unhex("FC 05 11"), status}),
       {Bad("FC 05 11"), Good(status)}},
      {"a length that swallows the next frame",
       Cat({Unhex("FC 09 11"), status, Unhex("00")}),
       {Bad("FC 09 11"), Good(status), Junk("00")}},
      {"FCh twice", Cat({Unhex("FC"), status}), {Junk("FC"), Good(status)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameReader whole, bytewise;
    EXPECT_EQ(FeedAll(whole, {c.stream}), c.events);
    std::vector<wire::Bytes> bytes;
    for (auto b : c.stream) bytes.push_back({b});
    std::vector<Event> pieces = FeedAll(bytewise, bytes);
    // Fed byte by byte, junk comes out a byte at a time; the frames and the bytes are the same.
    std::vector<Event> merged;
    for (auto& e : pieces) {
      if (!merged.empty() && e.kind == Event::kJunk && merged.back().kind == Event::kJunk)
        merged.back().bytes.insert(merged.back().bytes.end(), e.bytes.begin(), e.bytes.end());
      else
        merged.push_back(e);
    }
    EXPECT_EQ(merged, c.events);
  }
}

TEST(FrameReader, GivesUpAPartialFrameAfterTheInterByteTimeout) {
  FrameReader reader(100ms);
  std::vector<Event> out;
  const auto partial = Unhex("FC 09 11"), status = Frame({0x11});
  auto stream = Cat({partial, status});
  reader.Feed(stream.data(), stream.size(), t0, out);
  EXPECT_TRUE(out.empty());  // LNG 9 still waits for its last byte
  ASSERT_TRUE(reader.Deadline());
  EXPECT_EQ(*reader.Deadline(), t0 + 100ms);
  reader.Expire(t0 + 99ms, out);
  EXPECT_TRUE(out.empty());
  reader.Expire(t0 + 100ms, out);
  // The FCh that started it is junk; what followed is read again, and holds a frame.
  EXPECT_EQ(out, (std::vector<Event>{Junk("FC 09 11"), Good(status)}));
  EXPECT_FALSE(reader.Deadline());

  out.clear();
  const auto lone = Unhex("FC 05 11");
  reader.Feed(lone.data(), lone.size(), t0 + 1s, out);
  reader.Expire(t0 + 2s, out);
  EXPECT_EQ(out, (std::vector<Event>{Junk("FC 05 11")}));
  EXPECT_EQ(reader.Pending(), 0u);
}

TEST(CommandWords, NumbersAndBytesAreCheckedNotTrusted) {
  EXPECT_EQ(sim::ParseByte("7A"), 0x7A);
  EXPECT_EQ(sim::ParseByte("7ah"), 0x7A);
  EXPECT_EQ(sim::ParseByte("0xB3"), 0xB3);
  for (const char* bad : {"", "h", "0x", "100", "7G", "-1", "12345678901234567890", "\x01"})
    EXPECT_FALSE(sim::ParseByte(bad)) << bad;
  EXPECT_EQ(sim::ParseValue("255"), 255);
  EXPECT_EQ(sim::ParseValue("0xFF"), 255);
  EXPECT_FALSE(sim::ParseValue("256"));
  EXPECT_EQ(sim::ParseCount("8", 1, 8), 8);
  EXPECT_FALSE(sim::ParseCount("9", 1, 8));
  EXPECT_FALSE(sim::ParseCount("99999999999999999999", 0, 10));
  EXPECT_EQ(sim::ParseHex("5A 4E26 40"), Unhex("5A 4E 26 40"));
  EXPECT_FALSE(sim::ParseHex("5A 4"));
  EXPECT_EQ(sim::Words(" insert\t 2  "), (std::vector<std::string>{"insert", "2"}));
}

}  // namespace
