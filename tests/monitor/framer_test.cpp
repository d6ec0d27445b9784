// The framer of one direction: the pieces it cuts a line's bytes into, by the frames' structure and
// the line's pauses, and the times it gives them. The frames are the wire kit's, made apart from the
// framer's own check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_lines.h"
#include "monitor/framer.h"
#include "monitor/meaning.h"
#include "monitor/timeline.h"
#include "wire.h"

namespace {

using monitor::Framer;
using monitor::Micros;
using monitor::Piece;
using Kind = Piece::Kind;

constexpr Micros kSilence = 20000;

struct Read {
  std::string hex;  // the bytes of one read
  Micros at;        // when it returned
};

struct Expected {
  Kind kind;
  std::string hex;
};

struct Case {
  const char* name;
  std::vector<Read> reads;
  std::vector<Expected> pieces;  // after the reads and a silence
};

const std::string kPoll = wire::Hex(wire::Frame({0x11}));
const std::string kEscrow = wire::Hex(wire::Frame({0x13, 0x62}));
const std::string kVersion = wire::Hex(wire::Frame({0x88, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'}));

std::string Damaged(const std::string& hex) {
  wire::Bytes bytes = wire::Unhex(hex);
  bytes.back() ^= 0x01;
  return wire::Hex(bytes);
}

std::string Cat(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : " ") + part;
  return text;
}

std::string Head(const std::string& hex, std::size_t bytes) {
  wire::Bytes all = wire::Unhex(hex);
  all.resize(bytes);
  return wire::Hex(all);
}

std::string Tail(const std::string& hex, std::size_t from) {
  wire::Bytes all = wire::Unhex(hex);
  return wire::Hex(wire::Bytes(all.begin() + static_cast<long>(from), all.end()));
}

const Case kCases[] = {
    {"one frame in one read", {{kPoll, 10000}}, {{Kind::Frame, kPoll}}},
    {"two frames in one read",
     {{Cat({kPoll, kEscrow}), 10000}},
     {{Kind::Frame, kPoll}, {Kind::Frame, kEscrow}}},
    {"a frame over three reads with short pauses",
     {{Head(kVersion, 3), 10000}, {Tail(Head(kVersion, 9), 3), 26000}, {Tail(kVersion, 9), 42000}},
     {{Kind::Frame, kVersion}}},
    {"junk before a frame",
     {{Cat({"00 13 27", kPoll}), 10000}},
     {{Kind::Junk, "00 13 27"}, {Kind::Frame, kPoll}}},
    {"junk after a frame, then silence",
     {{Cat({kPoll, "55 AA"}), 10000}},
     {{Kind::Frame, kPoll}, {Kind::Junk, "55 AA"}}},
    {"a sync with a length below five is junk",
     {{Cat({"FC 03 11", kPoll}), 10000}},
     {{Kind::Junk, "FC 03 11"}, {Kind::Frame, kPoll}}},
    {"a damaged frame", {{Damaged(kPoll), 10000}}, {{Kind::BadCheck, Damaged(kPoll)}}},
    {"a damaged frame, then a sound one",
     {{Cat({Damaged(kPoll), kEscrow}), 10000}},
     {{Kind::BadCheck, Damaged(kPoll)}, {Kind::Frame, kEscrow}}},
    {"a stray sync before a frame: junk, and the frame",
     {{Cat({"FC", kPoll}), 10000}},
     {{Kind::Junk, "FC"}, {Kind::Frame, kPoll}}},
    {"a stray sync and length that swallow a frame: junk, and the frame inside",
     {{Cat({"FC 06", kPoll}), 10000}},
     {{Kind::Junk, "FC 06"}, {Kind::Frame, kPoll}}},
    {"a frame cut by a pause, then a sound one",
     {{Head(kEscrow, 4), 10000}, {kPoll, 60000}},
     {{Kind::Cut, Head(kEscrow, 4)}, {Kind::Frame, kPoll}}},
    {"a lone sync before silence is cut", {{"FC", 10000}}, {{Kind::Cut, "FC"}}},
    {"a length byte that asks for more than comes",
     {{"FC 20 11 27 56", 10000}},
     {{Kind::Cut, "FC 20 11 27 56"}}},
};

std::vector<Expected> PiecesOf(const Case& test, Micros silence) {
  Framer framer(silence);
  for (const Read& read : test.reads) {
    const wire::Bytes bytes = wire::Unhex(read.hex);
    framer.Silence(read.at);
    framer.Feed(bytes.data(), bytes.size(), read.at);
  }
  if (silence > 0)
    framer.Silence(test.reads.back().at + silence + 1);
  else
    framer.End();
  std::vector<Expected> pieces;
  for (const Piece& piece : framer.Take()) pieces.push_back({piece.kind, wire::Hex(piece.bytes)});
  EXPECT_FALSE(framer.Pending());
  return pieces;
}

bool operator==(const Expected& a, const Expected& b) { return a.kind == b.kind && a.hex == b.hex; }
void PrintTo(const Expected& e, std::ostream* out) {
  *out << static_cast<int>(e.kind) << " [" << e.hex << "]";
}

TEST(Framer, CutsEachCaseIntoItsPieces) {
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(PiecesOf(test, kSilence), test.pieces);
  }
}

TEST(Framer, WithNoClockOnlyTheEndCuts) {
  // A trace's reads: a frame split over two reads far apart is one frame.
  const Case split{"split", {{Head(kEscrow, 3), 0}, {Tail(kEscrow, 3), 5000000}}, {{Kind::Frame, kEscrow}}};
  EXPECT_EQ(PiecesOf(split, 0), split.pieces);
  const Case cut{"cut", {{Head(kEscrow, 3), 0}}, {{Kind::Cut, Head(kEscrow, 3)}}};
  EXPECT_EQ(PiecesOf(cut, 0), cut.pieces);
}

TEST(Framer, AFrameWaitsUntilItIsWholeAndIsNotCutBeforeTheSilence) {
  Framer framer(kSilence);
  const wire::Bytes poll = wire::Unhex(kPoll);
  framer.Feed(poll.data(), 3, 1000);
  framer.Silence(1000 + kSilence);  // just the silence: not more
  EXPECT_TRUE(framer.Take().empty());
  EXPECT_TRUE(framer.Pending());
  framer.Feed(poll.data() + 3, 2, 1000 + kSilence);
  const std::vector<Piece> pieces = framer.Take();
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].kind, Kind::Frame);
}

TEST(Framer, AFramesTimeIsItsFirstBytesFromItsReadsAndNeverBeforeTheLastRead) {
  Framer framer(kSilence);
  const wire::Bytes two = wire::Unhex(Cat({kPoll, kPoll}));
  // Ten bytes that came in one read at 100 ms left the wire one byte time apart, the last at 100 ms.
  framer.Feed(two.data(), two.size(), 100000);
  std::vector<Piece> pieces = framer.Take();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].at, 100000 - 9 * monitor::kByteMicros);
  EXPECT_EQ(pieces[1].at, 100000 - 4 * monitor::kByteMicros);
  // A read that returned nothing at 200 ms: what comes later is no older.
  framer.Quiet(200000);
  EXPECT_EQ(framer.Horizon(), 200000);
  framer.Feed(two.data(), two.size(), 201000);
  pieces = framer.Take();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].at, 200000);
}

TEST(Framer, JunkWithoutEndIsGivenOutInBoundedRuns) {
  Framer framer(0);
  const wire::Bytes junk(1000, 0x55);
  framer.Feed(junk.data(), junk.size(), 0);
  const std::vector<Piece> pieces = framer.Take();
  ASSERT_FALSE(pieces.empty());
  std::size_t total = 0;
  for (const Piece& piece : pieces) {
    EXPECT_EQ(piece.kind, Kind::Junk);
    EXPECT_LE(piece.bytes.size(), monitor::kMaxJunk);
    total += piece.bytes.size();
  }
  framer.End();
  for (const Piece& piece : framer.Take()) total += piece.bytes.size();
  EXPECT_EQ(total, junk.size());
}

TEST(Timeline, GivesEachPieceOutOnceNothingOlderCanComeFromTheOtherSide) {
  monitor::Timeline timeline;
  auto piece = [](Micros at) { return Piece{Kind::Frame, wire::Unhex(kPoll), at}; };
  timeline.Add(monitor::Direction::Device, {piece(150)});
  timeline.Add(monitor::Direction::Host, {piece(100), piece(300)});
  // The device may still send something from 120 on, the host from 140: only the host's 100 can go.
  std::vector<monitor::Heard> out = timeline.Release(/*host*/ 140, /*device*/ 120);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].piece.at, 100);
  out = timeline.Release(400, 500);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].from, monitor::Direction::Device);
  EXPECT_EQ(out[1].piece.at, 300);
  EXPECT_EQ(timeline.Waiting(), 0u);
}

TEST(Meaning, NamesHostFramesByTheStoredFrameAndDeviceFramesByTheTablesLine) {
  struct Row {
    monitor::Direction from;
    wire::Bytes frame;
    std::string meaning;
  };
  const Row rows[] = {
      {monitor::Direction::Host, wire::Frame({0x11}), "StatusRequest"},
      {monitor::Direction::Host, wire::Frame({0x41}), "Stack1Frame"},
      {monitor::Direction::Host, wire::Frame({0xC3, 0x00}), "InhibitOffFrame"},
      {monitor::Direction::Host, wire::Frame({0x50}), "AckFrame"},
      {monitor::Direction::Host, wire::Frame({0xC0, 0x01, 0x02}), "command C0h"},
      {monitor::Direction::Device, wire::Frame({0x11}), logline::kIdling},
      {monitor::Direction::Device, wire::Frame({0x13, 0x62}), logline::Escrow(2)},
      {monitor::Direction::Device, wire::Frame({0x15}), logline::kVendValid},
      {monitor::Direction::Device, wire::Frame({0x17, 0x71}), logline::Reject(0x71)},
      {monitor::Direction::Device, wire::Frame({0x13}), "status 13h"},  // no second byte: no escrow row
      {monitor::Direction::Device, wire::Frame({0xC3, 0x00}), "status C3h"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meaning);
    const std::vector<monitor::Byte> frame(row.frame.begin(), row.frame.end());
    EXPECT_EQ(
        row.from == monitor::Direction::Host ? monitor::HostMeaning(frame) : monitor::DeviceMeaning(frame),
        row.meaning);
  }
}

}  // namespace
