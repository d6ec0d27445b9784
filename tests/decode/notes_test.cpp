// Each note's road from the rows the decoder acts on (decode/notes.h), heard at given times: the roads
// as records, the counts, the rate and the percentiles. The rows are the answer table's own.
#include "decode/notes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using decode::Named;
using decode::NoteClock;

// A row of the answer table, as the decoder hands it on; a detail the table has no row for is none.
const decode::AnswerRow& Row(int code, int detail = decode::kAnyDetail) {
  const auto& table = decode::AnswerTable;
  const auto it = std::find_if(table.begin(), table.end(), [&](const decode::AnswerRow& row) {
    return row.code == code && (row.detail == decode::kAnyDetail || row.detail == detail);
  });
  EXPECT_NE(it, table.end()) << code << " " << detail;
  return *it;
}

// A status heard at a time (ms from the start); a cut (the host let go) is code 0.
struct Heard {
  int ms, code, detail = decode::kAnyDetail;
};
constexpr int kCut = 0;

struct Roads {
  Lines records;  // the acceptance file's fields after the start, joined by commas
  decode::NoteCounts counts;
};

Roads Hear(const std::vector<Heard>& heard) {
  Roads run;
  decode::NoteRoads roads([&run](const decode::NoteRecord& note) {
    std::string line;
    const std::vector<std::string> fields = note.Fields("START");
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i > 0 ? "," : "") + fields[i];
    run.records.push_back(line);
  });
  const NoteClock::time_point zero = NoteClock::now();
  for (const Heard& h : heard) {
    const NoteClock::time_point at = zero + std::chrono::milliseconds(h.ms);
    if (h.code == kCut) {
      roads.Cut(at);
    } else {
      roads.Hear(Row(h.code, h.detail), at);
    }
  }
  run.counts = roads.Counts();
  return run;
}

// Each kind of road, on its own: its record (note, start, channel, outcome, reason, the four times).
TEST(NoteRoads, EachRoadEndsWithItsOutcomeAndTheTimesItReached) {
  struct Case {
    const char* road;
    std::vector<Heard> heard;
    Lines records;
  };
  // clang-format off
  const Case cases[] = {
      {"stacked: the decision is the stack's acknowledgement, the credit Vend valid, ready on Idling",
       {{0, 0x11}, {200, 0x12}, {600, 0x13, 0x62}, {700, 0x50}, {800, 0x14}, {1200, 0x15}, {1300, 0x16},
        {1600, 0x11}},
       {"1,START,2,stacked,,400,100,500,400"}},
      {"returned, after a hold: the decision is the return's acknowledgement",
       {{0, 0x12}, {400, 0x13, 0x68}, {500, 0x50}, {600, 0x19}, {3000, 0x50}, {3200, 0x18}, {3600, 0x11}},
       {"1,START,8,returned,,400,2600,,"}},
      {"rejected with its reason; no escrow, no channel",
       {{0, 0x12}, {400, 0x17, 0x75}, {1000, 0x11}},
       {"1,START,,rejected,75,,,,"}},
      {"inserted while inhibited: rejected, ready again on Inhibit",
       {{0, 0x1A}, {200, 0x12}, {400, 0x17, 0x79}, {1000, 0x1A}},
       {"1,START,,rejected,79,,,,"}},
      {"a failure in escrow, its detail the reason; reset after it",
       {{0, 0x12}, {400, 0x13, 0x64}, {600, 0x49, 0xA2}, {5000, 0x40}, {5200, 0x1B}, {5400, 0x11}},
       {"1,START,4,failed,A2,400,,,"}},
      {"a jam in the stacker after the decision, the status the reason",
       {{0, 0x12}, {400, 0x13, 0x61}, {600, 0x50}, {800, 0x14}, {1000, 0x46}, {1200, 0x11}},
       {"1,START,1,failed,46,400,200,,"}},
      {"a lost port in escrow: cut",
       {{0, 0x12}, {400, 0x13, 0x63}, {900, kCut}},
       {"1,START,3,cut,,400,,,"}},
      {"a reset while accepting: cut",
       {{0, 0x12}, {400, 0x1B}, {800, 0x11}},
       {"1,START,,cut,,,,,"}},
      {"stacked then cut before ready: stacked, no time to ready",
       {{0, 0x12}, {400, 0x13, 0x62}, {500, 0x14}, {900, 0x15}, {1000, 0x16}, {1100, kCut}},
       {"1,START,2,stacked,,400,100,400,"}},
      {"credited, the Stacked missed between polls: stacked; no acknowledgement seen, the decision is 14h",
       {{0, 0x12}, {400, 0x13, 0x62}, {500, 0x14}, {900, 0x15}, {1300, 0x11}},
       {"1,START,2,stacked,,400,100,400,400"}},
      {"ready again with no outcome seen: cut",
       {{0, 0x12}, {400, 0x11}},
       {"1,START,,cut,,,,,"}},
      {"an escrow whose Accepting was not seen begins the note: no time to escrow",
       {{0, 0x13, 0x65}, {100, 0x50}, {200, 0x18}, {600, 0x11}},
       {"1,START,5,returned,,,100,,"}},
      {"statuses of no road make no note",
       {{0, 0x16}, {200, 0x49, 0xA2}, {400, 0x11}, {500, 0x15}, {600, 0x18}, {700, kCut}},
       {}},
      {"a next Accepting after an outcome without ready between ends the road and begins the next",
       {{0, 0x12}, {400, 0x17, 0x72}, {600, 0x12}, {1000, 0x17, 0x73}, {1400, 0x11}},
       {"1,START,,rejected,72,,,,", "2,START,,rejected,73,,,,"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    EXPECT_EQ(Hear(c.heard).records, c.records);
  }
}

// The device reports a status on every poll until it moves on; the decoder acts on it again after a
// damaged answer, and the outer scan after an acknowledgement hears the nested run's rows again. Each
// heard again changes nothing: no second note, no time moved.
TEST(NoteRoads, AStatusHeardAgainCountsNothingTwice) {
  const std::vector<Heard> once = {{0, 0x12},          {400, 0x13, 0x62}, {500, 0x50},  {600, 0x14},
                                   {1000, 0x15},       {1010, 0x16},      {1400, 0x11}, {2000, 0x12},
                                   {2400, 0x17, 0x75}, {2800, 0x11}};
  std::vector<Heard> again;
  for (const Heard& h : once) {
    again.push_back(h);
    again.push_back({h.ms + 50, h.code, h.detail});
  }
  const Roads run = Hear(again);
  EXPECT_EQ(run.records, Hear(once).records);
  EXPECT_EQ(run.records, (Lines{"1,START,2,stacked,,400,100,500,400", "2,START,,rejected,75,,,,"}));
  EXPECT_EQ(run.counts.total.notes, 2);
}

Named Only(const Named& lines, const Lines& names) {
  Named only;
  for (const auto& line : lines)
    if (std::find(names.begin(), names.end(), line.first) != names.end()) only.push_back(line);
  return only;
}

// Four notes on channel 2 and one on channel 5, two rejects, a failure, a cut: the counts per channel and
// in total, the first-pass rate over every insertion, the median and the 95th percentile by nearest rank.
TEST(NoteRoads, TheCountsTheRateAndThePercentilesAddUpTheRoads) {
  std::vector<Heard> heard;
  int t = 0;
  const auto stacked = [&](int channel, int toEscrow) {
    heard.insert(heard.end(), {{t, 0x12},
                               {t + toEscrow, 0x13, 0x60 + channel},
                               {t + toEscrow + 100, 0x50},
                               {t + toEscrow + 200, 0x14},
                               {t + toEscrow + 600, 0x15},
                               {t + toEscrow + 700, 0x16},
                               {t + toEscrow + 1000, 0x11}});
    t += 5000;
  };
  for (const int toEscrow : {400, 600, 200, 800}) stacked(2, toEscrow);
  stacked(5, 1000);
  heard.insert(heard.end(), {{t, 0x12}, {t + 400, 0x17, 0x75}, {t + 800, 0x11}});
  t += 5000;
  heard.insert(heard.end(), {{t, 0x12}, {t + 400, 0x17, 0x77}, {t + 800, 0x11}});
  t += 5000;
  heard.insert(heard.end(), {{t, 0x12}, {t + 300, 0x13, 0x62}, {t + 500, 0x49, 0xA5}, {t + 900, 0x1B}});
  t += 5000;
  heard.insert(heard.end(), {{t, 0x12}, {t + 100, kCut}});
  const Named lines = Hear(heard).counts.Lines();

  EXPECT_EQ(Only(lines, {"notes", "notes.escrowed", "notes.stacked", "notes.returned", "notes.rejected",
                         "notes.rejected.75", "notes.rejected.77", "notes.failed", "notes.failed.A5",
                         "notes.cut", "notes.first_pass_percent", "notes.to_escrow_ms.median",
                         "notes.to_escrow_ms.p95", "notes.to_ready_ms.median"}),
            (Named{{"notes", "9"},
                   {"notes.escrowed", "6"},
                   {"notes.stacked", "5"},
                   {"notes.returned", "0"},
                   {"notes.rejected", "2"},
                   {"notes.rejected.75", "1"},
                   {"notes.rejected.77", "1"},
                   {"notes.failed", "1"},
                   {"notes.failed.A5", "1"},
                   {"notes.cut", "1"},
                   {"notes.first_pass_percent", "66.7"},
                   // 200 300 400 600 800 1000: the lower middle, and the sixth of six
                   {"notes.to_escrow_ms.median", "400"},
                   {"notes.to_escrow_ms.p95", "1000"},
                   {"notes.to_ready_ms.median", "400"}}));
  // Channel 2: four stacked and the failure; channel 5 one; no channel had no note named.
  EXPECT_EQ(Only(lines, {"notes.channel.02", "notes.channel.02.stacked", "notes.channel.02.failed",
                         "notes.channel.02.failed.A5", "notes.channel.02.to_escrow_ms.median",
                         "notes.channel.02.to_escrow_ms.p95", "notes.channel.05",
                         "notes.channel.05.to_escrow_ms.p95", "notes.channel.01",
                         "notes.channel.02.first_pass_percent"}),
            (Named{{"notes.channel.02", "5"},
                   {"notes.channel.02.stacked", "4"},
                   {"notes.channel.02.failed", "1"},
                   {"notes.channel.02.failed.A5", "1"},
                   {"notes.channel.02.to_escrow_ms.median", "400"},
                   {"notes.channel.02.to_escrow_ms.p95", "800"},
                   {"notes.channel.05", "1"},
                   {"notes.channel.05.to_escrow_ms.p95", "1000"}}));
  // No note: the counts are zero, the rate and the times empty, and no channel is named.
  const Named none = decode::NoteCounts().Lines();
  EXPECT_EQ(none.front(), (std::pair<std::string, std::string>("notes", "0")));
  EXPECT_EQ(Only(none, {"notes.first_pass_percent", "notes.to_credit_ms.p95"}),
            (Named{{"notes.first_pass_percent", ""}, {"notes.to_credit_ms.p95", ""}}));
  for (const auto& [name, value] : none) EXPECT_EQ(name.find("channel"), std::string::npos) << name;
}

}  // namespace
