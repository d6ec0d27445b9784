// Each note's road through the device, from the statuses the decoder acted on: where it began, how it
// ended, and how long each stretch took; and what the roads of a run add up to.
//
// A road begins at a note's first Accepting (12h). Its channel comes with its escrow (13h, the escrow
// code 61h to 68h is channel 1 to 8), the host's decision is the acknowledgement (50h) of the stack or
// return command that the Stacking (14h) or Returning (18h) after it answers (the last one before it, so
// a hold and its wait are part of the decision; with no acknowledgement seen, the 14h or 18h itself), the
// credit is Vend valid (15h), and the road is over when the device is ready again: Idling (11h) or
// Inhibit (1Ah). Its outcome is the first of: Stacked (16h), Returning (18h), a reject (17h, with its
// reason), a jam or failure (43h to 46h, 48h, the status for a reason; 49h, with its detail); a note
// credited whose Stacked was missed between two polls is stacked. A road that Initialize (1Bh) or a Power
// Up (40h to 42h) ends, or the host's disconnect or a lost port (Cut), or that ends with no outcome seen,
// is cut. A note whose Accepting was not seen (a road begun before the connect, a reject faster than a
// poll) begins at its escrow or its reject. Statuses of no road (a Stacked with no escrow, a failure
// while idling) make no note.
//
// The device reports a status on every poll until it moves on, and the decoder acts on it again after
// an answer it has no row for (a damaged one) between two equal answers: each step is taken once, when
// the road is where that status moves it from, so a status acted on again changes nothing.
//
// A time is between the moments its two statuses were heard (the decoder acts on an answer as it
// arrives); the device changed to each of them at most one poll period before, so a time is within one
// poll period of the device's own (docs/acceptance.md).
//
//   NoteRecord  one note's road: its number, start, channel, outcome and reason, its four times; Fields
//               the acceptance file's fields
//   NoteCounts  per channel and in total: notes, outcomes, rejects and failures by code, the times heard;
//               Lines the named figures, as summary and the report give them
//   NoteRoads   Hear a row the decoder acted on, Cut the road on the road (a disconnect, a lost port);
//               each finished road handed on; the counts so far
//   MethodLines the method, named, for the report's properties
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "decode/decoder.h"

namespace decode {

using NoteClock = std::chrono::steady_clock;
using Named = std::vector<std::pair<std::string, std::string>>;

enum class Outcome { Stacked, Returned, Rejected, Failed, Cut };
inline constexpr int kNoReason = -1;

struct NoteRecord {
  int number = 0;  // 1 for the run's first note
  std::chrono::system_clock::time_point start;
  int channel = 0;  // 1 to 8; 0 when the note never reached escrow
  Outcome outcome = Outcome::Cut;
  int reason = kNoReason;  // a reject's reason, a failure's detail, a jam's status
  // Insertion to escrow, escrow to the host's decision, decision to credit, credit to ready again; none
  // where the note never got there.
  std::optional<int> toEscrow, toDecision, toCredit, toReady;  // milliseconds

  // note, start, channel, outcome, reason, to_escrow_ms, to_decision_ms, to_credit_ms, to_ready_ms;
  // the start as `startText` gives it (the record's stamp)
  std::vector<std::string> Fields(const std::string& startText) const;
};

// The acceptance file's columns, in order.
inline constexpr const char* kNoteColumns[] = {"note",           "start",        "channel",
                                               "outcome",        "reason",       "to_escrow_ms",
                                               "to_decision_ms", "to_credit_ms", "to_ready_ms"};

struct NoteCounts {
  struct Group {
    int notes = 0, escrowed = 0, stacked = 0, returned = 0, rejected = 0, failed = 0, cut = 0;
    std::map<int, int> rejects, failures;  // by code
    // To escrow, decision, credit, ready: how many notes had each value (ms). The values fall on the
    // poll grid, so the maps stay small however long the run: its memory does not grow with the notes.
    std::array<std::map<int, int>, 4> times;
  };
  Group total;
  std::array<Group, answer::kChannelCount> channels;  // [0] is channel 1: the notes escrowed on it

  void Add(const NoteRecord& note);
  // "notes", "notes.escrowed", "notes.stacked", "notes.returned", "notes.rejected", "notes.rejected.XX",
  // "notes.failed", "notes.failed.XX", "notes.cut", "notes.first_pass_percent", then for each time
  // "notes.to_escrow_ms.median" and ".p95"; the same for each channel that had a note, after
  // "notes.channel.NN" (without the first pass: a channel is known only once the note is escrowed).
  Named Lines() const;
};

class NoteRoads {
 public:
  using Finished = std::function<void(const NoteRecord& note)>;
  explicit NoteRoads(Finished finished = nullptr) : finished_(std::move(finished)) {}

  void Hear(const AnswerRow& row, NoteClock::time_point at,
            std::chrono::system_clock::time_point wall = std::chrono::system_clock::now());
  // The host let go of the device (a disconnect, a lost port): the road on the way is cut.
  void Cut(NoteClock::time_point at);
  const NoteCounts& Counts() const { return counts_; }

 private:
  void Begin(NoteClock::time_point at, std::chrono::system_clock::time_point wall, bool accepting);
  void Decide(NoteClock::time_point at);
  void End(const std::optional<NoteClock::time_point>& ready);
  void Out(Outcome outcome, int reason = kNoReason);

  Finished finished_;
  NoteCounts counts_;
  int numbered_ = 0;
  bool open_ = false;
  NoteRecord note_;
  bool outcomeKnown_ = false;
  Byte lastCode_ = 0;  // the status heard last
  std::optional<NoteClock::time_point> accepting_, escrow_, ack_, decision_, credit_;
};

// How the figures are reached, for the report: "method.note", "method.accepted", "method.first_pass",
// "method.times", "method.percentiles".
Named MethodLines();

}  // namespace decode
