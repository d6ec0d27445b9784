// The replay's two halves on their own: a recording read (the device's frames rebuilt from the reads,
// the marks skipped, a damaged file refused with its line), and the story played to a host polling on
// a clock of the test's (the status steps, the commands matched, the departures).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "recording.h"
#include "replay.h"
#include "wire.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const wire::Bytes kPoll = wire::Frame({0x11}), kAck = wire::Frame({0x50}), kStack1 = wire::Frame({0x41}),
                  kReturn = wire::Frame({0x43}), kIdling = wire::Frame({0x11}),
                  kAccepting = wire::Frame({0x12}), kEscrow = wire::Frame({0x13, 0x62}),
                  kStacking = wire::Frame({0x14}), kVendValid = wire::Frame({0x15}),
                  kStacked = wire::Frame({0x16});

// A line of a host's trace, `ms` after 18:22:30.000.
std::string Line(int ms, const std::string& kind, const wire::Bytes& bytes) {
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "2026-12-16 18:22:%02d.%03d ", 30 + ms / 1000, ms % 1000);
  return stamp + kind + " " + wire::Hex(bytes) + "\n";
}

wire::Bytes Join(wire::Bytes a, const wire::Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
wire::Bytes Part(const wire::Bytes& b, std::size_t from, std::size_t to) {
  return wire::Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to));
}

sim::Recording Parsed(const std::string& text) {
  auto read = sim::ParseRecording(text);
  if (auto* error = std::get_if<sim::RecordingError>(&read)) ADD_FAILURE() << error->Text();
  return std::holds_alternative<sim::Recording>(read) ? std::get<sim::Recording>(read) : sim::Recording{};
}

TEST(Recording, RebuildsTheDevicesFramesFromCutAndMergedReadsAndSkipsTheMarks) {
  const wire::Bytes noise = {0x31, 0xFC, 0x40, 0x07};  // an FCh in it whose length runs past the frames
  const std::string text = Line(0, "TX", kPoll) + Line(65, "RX", Part(kEscrow, 0, 3)) +
                           "2026-12-16 18:22:30.200 WAIT 18 ms for the frame's rest: 0 of 3 bytes\n" +
                           Line(200, "TX", kStack1) +
                           "2026-12-16 18:22:30.265 NOT A FRAME: the read begins with 2Bh, not FCh\n" +
                           Line(265, "RX", Join(Join(Part(kEscrow, 3, 6), kAck), noise)) +
                           Line(400, "TX", kPoll) + Line(465, "RX", Join(kStacking, kStacking)) + "\n" +
                           "2026-12-16 18:22:30.600 LOST the device is gone\n" + Line(600, "TX", kPoll);
  const sim::Recording r = Parsed(text);
  ASSERT_EQ(r.exchanges.size(), 4u);
  const std::vector<wire::Bytes> none;
  const std::vector<std::vector<wire::Bytes>> answers = {{kEscrow}, {kAck}, {kStacking, kStacking}, none};
  const std::vector<std::size_t> lines = {1, 4, 7, 11};
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.exchanges[i].answers, answers[i]);
    EXPECT_EQ(r.exchanges[i].line, lines[i]);
    EXPECT_EQ(r.exchanges[i].atMs, std::vector<long long>({0, 200, 400, 600})[i]);
  }
  EXPECT_EQ(r.exchanges[1].host, kStack1);
}

TEST(Recording, ReadsAMonitorsLogAndLeavesItsDamagedPiecesOutOfTheStory) {
  const std::string text =
      "2026-12-17 18:00:49.439 # host: /dev/ttyUSB0, read only at 9600 8E1\n"
      "2026-12-17 18:00:51.728 host   FC 05 11 27 56  StatusRequest\n"
      "2026-12-17 18:00:51.739 device FC 05 11 27 56  Включен (Idling) - 11h  (10.7 ms after the request)\n"
      "2026-12-17 18:01:01.209 host   FC 05 11 27 57  [bad check bytes: 27 57, computed 27 56]\n"
      "2026-12-17 18:01:01.219 device FC 05 4A 71 BA  Ошибка связи (Communication error) - 4Ah\n"
      "2026-12-17 18:01:01.409 host   FC 05 41 A2 04  Stack1Frame\n"
      "2026-12-17 18:01:01.420 device FC 05 50  [cut]\n";
  const sim::Recording r = Parsed(text);
  ASSERT_EQ(r.exchanges.size(), 2u);
  EXPECT_EQ(r.exchanges[0].answers, std::vector<wire::Bytes>{kIdling});
  EXPECT_EQ(r.exchanges[1].host, kStack1);
  EXPECT_TRUE(r.exchanges[1].answers.empty());
  EXPECT_EQ(r.exchanges[1].atMs, 61'409 - 49'439);
}

TEST(Recording, AMonitorsAnswerStampedWithTheNextRequestBelongsToTheRequestItAnswers) {
  auto line = [](const char* at, const char* who, const wire::Bytes& bytes) {
    return std::string("2026-12-17 18:00:") + at + " " + who + " " + wire::Hex(bytes) + "  meaning\n";
  };
  const wire::Bytes reset = wire::Frame({0x40}), version = wire::Frame({0x88}), boot = wire::Frame({0x89}),
                    versionText = wire::Frame({0x88, 'V'});
  const std::string text =
      line("07.877", "host  ", reset) + line("07.942", "host  ", version) + line("07.942", "device", kAck) +
      line("08.007", "host  ", boot) + line("08.007", "device", versionText) +
      // A poll answered within the adapter's tick: its own; a poll the device left unanswered, 200 ms
      // before the next: not the next one's answer.
      line("09.000", "host  ", kPoll) + line("09.000", "device", kIdling) + line("09.200", "host  ", kPoll) +
      line("09.400", "host  ", kPoll) + line("09.400", "device", kAccepting);
  const sim::Recording r = Parsed(text);
  ASSERT_EQ(r.exchanges.size(), 6u);
  const std::vector<std::vector<wire::Bytes>> answers = {{kAck}, {versionText}, {}, {kIdling},
                                                         {},     {kAccepting}};
  for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(r.exchanges[i].answers, answers[i]) << i;
}

TEST(Recording, ADamagedOrCutFileIsRefusedWithItsLine) {
  const std::string good = Line(0, "TX", kPoll) + Line(65, "RX", kIdling);
  struct Case {
    std::string text;
    std::size_t line;
    std::string why;
  } cases[] = {
      {good + "2026-12-16 18:22:30.2", 3, "the file ends inside this line: the recording was cut short"},
      {good + Line(200, "TX", kPoll).substr(0, 40), 3,
       "the file ends inside this line: the recording was cut short"},
      {good + "18:22:30.200 TX FC 05 11 27 56\n", 3, "no time at its head (2026-12-16 18:22:35.762 ...)"},
      {good + "2026-13-16 18:22:30.200 TX FC 05 11 27 56\n", 3,
       "no time at its head (2026-12-16 18:22:35.762 ...)"},
      {std::string("\0\0\0\n", 4) + good, 1, "no time at its head (2026-12-16 18:22:35.762 ...)"},
      {good + "2026-12-16 18:22:30.200 RX FC 5Q\n", 3, "RX wants bytes in hex, found 'FC 5Q'"},
      {good + "2026-12-16 18:22:30.200 TX\n", 3, "TX wants bytes in hex, found ''"},
      {good + "2026-12-16 18:22:30.200 TX FC 05 11 27\n", 3,
       "a write that is not whole frames with their check bytes"},
      {good + "2026-12-16 18:22:30.200 TX FC 05 11 27 57\n", 3,
       "a write that is not whole frames with their check bytes"},
      {"", 0, "it holds no frame the host sent"},
      {Line(65, "RX", kIdling), 0, "it holds no frame the host sent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = sim::ParseRecording(c.text);
    ASSERT_TRUE(std::holds_alternative<sim::RecordingError>(read));
    const auto& error = std::get<sim::RecordingError>(read);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.why, c.why);
  }
  EXPECT_EQ((sim::RecordingError{3, "why"}.Text()), "line 3: why");
}

// Little-endian fields, as a capture holds them.
struct Le {
  std::string data;
  Le& U16(std::uint32_t v) {
    data += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
    return *this;
  }
  Le& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Le& Padded(std::string s) {
    while (s.size() % 4) s += '\0';
    data += s;
    return *this;
  }
};

// A pcapng capture as zanbrel-monitor writes one (little-endian, microseconds): a section, the host's
// and the device's interfaces, then packets.
struct Capture {
  std::string data;
  void Block(std::uint32_t type, const std::string& body) {
    const auto length = static_cast<std::uint32_t>(body.size() + 12);
    data += Le().U32(type).U32(length).data + body + Le().U32(length).data;
  }
  explicit Capture(std::uint16_t linkType = 147) {
    Block(0x0A0D0D0A, Le().U32(0x1A2B3C4D).U32(1).U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(0).data);
    for (int i = 0; i < 2; ++i)
      Block(1, Le().U16(linkType).U16(0).U32(0).U16(9).U16(1).Padded("\x06").U32(0).data);
  }
  // way 2: the host's (interface 0), 1: the device's (interface 1); `flags` false leaves them out.
  Capture& Packet(std::uint32_t way, long long micros, const wire::Bytes& bytes, std::uint32_t errors = 0,
                  bool flags = true) {
    Le body;
    body.U32(way == 2 ? 0 : 1).U32(static_cast<std::uint32_t>(micros >> 32));
    body.U32(static_cast<std::uint32_t>(micros & 0xFFFFFFFF));
    body.U32(static_cast<std::uint32_t>(bytes.size())).U32(static_cast<std::uint32_t>(bytes.size()));
    body.Padded(std::string(bytes.begin(), bytes.end()));
    if (flags) body.U16(2).U16(4).U32(way | errors);
    Block(6, body.U32(0).data);
    return *this;
  }
};

TEST(Recording, ReadsAMonitorsCaptureAndRefusesADamagedOne) {
  const long long t = 1'797'000'000'000'000LL;
  Capture capture;
  capture.Packet(2, t, kPoll).Packet(1, t + 10'700, kIdling);
  capture.Packet(2, t + 200'000, wire::Bytes{0xFC, 0x05, 0x11, 0x27, 0x57}, 1u << 24)
      .Packet(1, t + 210'000, wire::Frame({0x4A}));
  capture.Packet(2, t + 400'000, kStack1).Packet(1, t + 410'000, kAck).Packet(1, t + 420'000, {0x31, 0x32});
  const sim::Recording r = Parsed(capture.data);
  ASSERT_EQ(r.exchanges.size(), 2u);
  EXPECT_EQ(std::string(r.unit), "packet");
  EXPECT_EQ(r.exchanges[0].answers, std::vector<wire::Bytes>{kIdling});
  EXPECT_EQ(r.exchanges[1].host, kStack1);
  EXPECT_EQ(r.exchanges[1].answers, std::vector<wire::Bytes>{kAck});
  EXPECT_EQ(r.exchanges[1].line, 5u);
  EXPECT_EQ(r.exchanges[1].atMs, 400);
  sim::Replay replay(r);
  EXPECT_EQ(replay.Hear(kReturn, Clock::now()).departure->where,
            "packet 5, 0.400 s into the recording, frame 2 of 2");

  std::string differ = capture.data;
  differ[differ.size() - 1] = 0x7F;
  struct Case {
    std::string data;
    std::string text;
  } cases[] = {
      {capture.data.substr(0, capture.data.size() - 3),
       "block 10: the file ends inside this block: the capture was cut short"},
      {differ, "block 10: the block's two lengths differ: it is damaged"},
      {Capture(1).Packet(2, t, kPoll).data, "block 2: an interface of link type 1, not an ID-003 line's 147"},
      {Capture().Packet(2, t, kPoll, 0, false).data, "block 4: packet 1 says neither inbound nor outbound"},
      {Capture().Packet(1, t, kIdling).data, "it holds no frame the host sent"},
  };
  for (const Case& c : cases) {
    const auto read = sim::ParseRecording(c.data);
    ASSERT_TRUE(std::holds_alternative<sim::RecordingError>(read)) << c.text;
    EXPECT_EQ(std::get<sim::RecordingError>(read).Text(), c.text);
  }
}

// A recorded story: polls every 200 ms from `at`, each answered as given; then the host's frames.
struct Story {
  std::string text;
  int ms = 0;
  Story& Polls(const wire::Bytes& status, int count) {
    for (int i = 0; i < count; ++i, ms += 200) text += Line(ms, "TX", kPoll) + Line(ms + 65, "RX", status);
    return *this;
  }
  Story& Sends(const wire::Bytes& frame, const wire::Bytes& answer = {}) {
    text += Line(ms, "TX", frame);
    if (!answer.empty()) text += Line(ms + 65, "RX", answer);
    ms += 1;
    return *this;
  }
};

// A bill's road: Idling for 1 s, Accepting for two polls, Escrow until Stack1; Stacking, Vend valid
// until the acknowledgement, Stacked, Idling.
sim::Recording BillRoad() {
  Story s;
  s.Polls(kIdling, 5).Polls(kAccepting, 2).Polls(kEscrow, 3).Sends(kStack1, kAck);
  s.Polls(kStacking, 2).Polls(kVendValid, 1).Sends(kAck).Polls(kStacked, 1).Polls(kIdling, 3);
  return Parsed(s.text);
}

TEST(Replay, EachStatusLastsAsLongAsRecordedIsShownOnceAtLeastAndWaitsForTheNextCommand) {
  sim::Replay replay(BillRoad());
  const Clock::time_point t0 = Clock::now();
  struct Poll {
    int ms;  // the host's poll, from its first
    wire::Bytes status;
  } polls[] = {// Idling for the recorded second, however often it is asked; a poll up to 50 ms early
               // sees the change.
               {0, kIdling},
               {50, kIdling},
               {940, kIdling},
               {960, kAccepting},
               // A host that polls slowly: each status still shown once, one a poll.
               {3000, kEscrow},
               // Escrow waits for the command however long it takes.
               {9000, kEscrow},
               {20000, kEscrow}};
  for (const Poll& p : polls) {
    SCOPED_TRACE(p.ms);
    const auto reply = replay.Hear(kPoll, t0 + std::chrono::milliseconds(p.ms));
    ASSERT_FALSE(reply.departure);
    EXPECT_EQ(reply.answers, std::vector<wire::Bytes>{p.status});
  }
  auto reply = replay.Hear(kStack1, t0 + 20100ms);
  ASSERT_FALSE(reply.departure);
  EXPECT_EQ(reply.answers, std::vector<wire::Bytes>{kAck});
  const Clock::time_point t1 = t0 + 20200ms;
  const std::vector<std::pair<int, wire::Bytes>> road = {{0, kStacking}, {100, kStacking}, {400, kVendValid}};
  for (const auto& [ms, status] : road) {
    reply = replay.Hear(kPoll, t1 + std::chrono::milliseconds(ms));
    ASSERT_FALSE(reply.departure);
    EXPECT_EQ(reply.answers, std::vector<wire::Bytes>{status}) << ms;
  }
  EXPECT_FALSE(replay.AtEnd());
  reply = replay.Hear(kAck, t1 + 401ms);
  ASSERT_FALSE(reply.departure);
  EXPECT_TRUE(reply.answers.empty());
  EXPECT_EQ(replay.Hear(kPoll, t1 + 600ms).answers, std::vector<wire::Bytes>{kStacked});
  EXPECT_EQ(replay.Hear(kPoll, t1 + 800ms).answers, std::vector<wire::Bytes>{kIdling});
  EXPECT_TRUE(replay.AtEnd());
  // After the recording's end the last status stays.
  EXPECT_EQ(replay.Hear(kPoll, t1 + 60000ms).answers, std::vector<wire::Bytes>{kIdling});
}

// The recorded host itself, at its own times: every answer the recorded one, no departure, and the
// story at its end.
void PlayTheRecordedHost(const sim::Recording& r) {
  sim::Replay replay(r);
  const Clock::time_point t0 = Clock::now();
  for (const sim::Exchange& e : r.exchanges) {
    const auto reply = replay.Hear(e.host, t0 + std::chrono::milliseconds(e.atMs));
    ASSERT_FALSE(reply.departure) << "line " << e.line << ": " << reply.departure->why;
    EXPECT_EQ(reply.answers, e.answers) << "line " << e.line;
  }
  EXPECT_TRUE(replay.AtEnd());
}

TEST(Replay, TheRecordedHostGetsTheRecordedAnswersAndNeverDeparts) {
  PlayTheRecordedHost(BillRoad());
  // A host that polled Vend valid twice before it acknowledged; one whose clock went back an hour.
  Story twice;
  twice.Polls(kEscrow, 1).Sends(kStack1, kAck).Polls(kVendValid, 2).Sends(kAck).Polls(kStacked, 1);
  PlayTheRecordedHost(Parsed(twice.text));
  const std::string back =
      Line(0, "TX", kPoll) + Line(65, "RX", kIdling) +
      "2026-12-16 17:22:30.200 TX FC 05 11 27 56\n2026-12-16 17:22:30.265 RX FC 05 12 BC 64\n";
  const sim::Recording r = Parsed(back);
  ASSERT_EQ(r.exchanges.size(), 2u);
  EXPECT_EQ(r.exchanges[1].atMs, 65);  // the time of the line before it
  PlayTheRecordedHost(r);
}

TEST(Replay, TheStorysNextFrameBeforeItsRunsLastStatusSkipsTheRest) {
  sim::Replay replay(BillRoad());
  const Clock::time_point t0 = Clock::now();
  EXPECT_EQ(replay.Hear(kPoll, t0).answers, std::vector<wire::Bytes>{kIdling});
  const auto reply = replay.Hear(kStack1, t0 + 10ms);
  ASSERT_FALSE(reply.departure);
  EXPECT_EQ(reply.answers, std::vector<wire::Bytes>{kAck});
  EXPECT_EQ(replay.Hear(kPoll, t0 + 200ms).answers, std::vector<wire::Bytes>{kStacking});
}

TEST(Replay, DeparturesSayWhatWasHeardWhatWasRecordedAndWhere) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, wire::Bytes>> before;  // the host's frames up to the departure, at ms
    wire::Bytes heard;
    wire::Bytes recorded;
    std::string why;
    wire::Bytes status;  // what the host was shown last
  } cases[] = {
      {"Return where Stack1 was recorded",
       {{0, kPoll}, {1000, kPoll}, {1200, kPoll}, {1400, kPoll}},
       kReturn,
       kStack1,
       "not the frame the recorded host sent next",
       kEscrow},
      {"a command the recording has not at that point",
       {{0, kPoll}},
       kAck,
       kStack1,
       "not the frame the recorded host sent next",
       kIdling},
      {"the acknowledgement missing",
       {{0, kPoll}, {1000, kPoll}, {1400, kPoll}, {1500, kStack1}, {1600, kPoll}, {2000, kPoll}},
       kPoll,
       kAck,
       "the acknowledgement missing: a status request where the recorded host acknowledged",
       kVendValid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Replay replay(BillRoad());
    const Clock::time_point t0 = Clock::now();
    for (const auto& [ms, frame] : c.before)
      ASSERT_FALSE(replay.Hear(frame, t0 + std::chrono::milliseconds(ms)).departure);
    const auto reply = replay.Hear(c.heard, t0 + 2500ms);
    ASSERT_TRUE(reply.departure);
    EXPECT_EQ(reply.departure->heard, c.heard);
    EXPECT_EQ(reply.departure->recorded, c.recorded);
    EXPECT_EQ(reply.departure->why, c.why);
    EXPECT_TRUE(reply.answers.empty());
    EXPECT_EQ(replay.Status(), c.status);
  }
  // Where: the recorded frame's line and time. Stack1 is line 21 (ten polls of two lines before it),
  // 2.000 s in, frame 11 of 19.
  sim::Replay replay(BillRoad());
  const auto reply = replay.Hear(kReturn, Clock::now());
  ASSERT_TRUE(reply.departure);
  EXPECT_EQ(reply.departure->where, "line 21, 2.000 s into the recording, frame 11 of 19");
}

TEST(Replay, AFrameAfterTheRecordingsEndIsADeparture) {
  sim::Replay replay(Parsed(Story().Polls(kIdling, 2).text));
  const Clock::time_point t0 = Clock::now();
  EXPECT_EQ(replay.Hear(kPoll, t0).answers, std::vector<wire::Bytes>{kIdling});
  const auto reply = replay.Hear(kStack1, t0 + 100ms);
  ASSERT_TRUE(reply.departure);
  EXPECT_TRUE(reply.departure->recorded.empty());
  EXPECT_EQ(reply.departure->why, "a frame after the recording's end");
}

TEST(Replay, TheRecordedIdentityAndTheInhibitComeFromTheRecording) {
  const wire::Bytes version = wire::Frame({0x88, 'V', '2'}), boot = wire::Frame({0x89, 'B', '9'});
  Story s;
  s.Sends(wire::Frame({0x88}), version).Sends(wire::Frame({0x89}), boot);
  s.Sends(wire::Frame({0xC3, 0x00}), wire::Frame({0xC3, 0x00})).Polls(kIdling, 1);
  const sim::Recording r = Parsed(s.text);
  const sim::Identity id = sim::Replay::RecordedIdentity(r, sim::Identity::Defaults());
  EXPECT_EQ(id.version, (wire::Bytes{'V', '2'}));
  EXPECT_EQ(id.boot, (wire::Bytes{'B', '9'}));
  EXPECT_EQ(id.currency, sim::Identity::Defaults().currency);
  sim::Replay replay(r);
  EXPECT_TRUE(replay.Inhibited());
  const Clock::time_point t0 = Clock::now();
  for (const wire::Bytes& f : {wire::Frame({0x88}), wire::Frame({0x89}), wire::Frame({0xC3, 0x00})})
    ASSERT_FALSE(replay.Hear(f, t0).departure);
  EXPECT_FALSE(replay.Inhibited());
}

TEST(Replay, TheLiveDeviceTakesUpTheStoryWhereTheHostWasLeft) {
  sim::Replay replay(BillRoad());
  const Clock::time_point t0 = Clock::now();
  replay.Hear(kPoll, t0);
  EXPECT_EQ(replay.Hear(kPoll, t0 + 1000ms).answers, std::vector<wire::Bytes>{kAccepting});
  ASSERT_TRUE(replay.BillOutcome());
  EXPECT_EQ(*replay.BillOutcome(), kEscrow);
  // The bill being accepted (for the model's two polls) ends where the recorded one did; a reject keeps its reason; Stack1 from
  // escrow goes its road.
  struct Case {
    wire::Bytes status;
    std::optional<wire::Bytes> outcome;
    std::vector<wire::Bytes> polls;
  } cases[] = {
      {kAccepting, kEscrow, {kAccepting, kAccepting, kEscrow, kEscrow}},
      {kAccepting, wire::Frame({0x17, 0x75}), {kAccepting, kAccepting, wire::Frame({0x17, 0x75})}},
      {wire::Frame({0x13, 0x65}), std::nullopt, {wire::Frame({0x13, 0x65})}},
      {kIdling, std::nullopt, {kIdling}},
      {wire::Frame({0x1A}), std::nullopt, {wire::Frame({0x1A})}},
      {wire::Frame({0x49, 0xA5}), std::nullopt, {wire::Frame({0x49, 0xA5})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(wire::Hex(c.status));
    sim::Device device(sim::Identity::Defaults());
    device.Assume(c.status, c.status == wire::Frame({0x1A}), c.outcome);
    for (const wire::Bytes& status : c.polls)
      EXPECT_EQ(device.Answer(kPoll), std::optional<wire::Bytes>(status));
  }
  sim::Device device(sim::Identity::Defaults());
  device.Assume(kEscrow, false);
  EXPECT_EQ(device.Answer(kStack1), std::optional<wire::Bytes>(kAck));
  EXPECT_EQ(device.Answer(kPoll), std::optional<wire::Bytes>(kStacking));
}

}  // namespace
