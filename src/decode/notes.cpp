#include "decode/notes.h"

#include <algorithm>
#include <cstdio>

#include "decode/tally.h"

namespace decode {

namespace {

constexpr Byte kIdling = 0x11, kAccepting = 0x12, kEscrow = 0x13, kStacking = 0x14, kVendValid = 0x15,
               kStacked = 0x16, kRejecting = 0x17, kReturning = 0x18, kInhibit = 0x1A, kInitialize = 0x1B,
               kPowerUp = 0x40, kPowerUpLast = 0x42, kJamFirst = 0x43, kJamLast = 0x46, kCheated = 0x48,
               kFailure = 0x49, kAck = 0x50;  // a pause (47h) is no step of a road

const char* const kTimeNames[] = {"to_escrow_ms", "to_decision_ms", "to_credit_ms", "to_ready_ms"};

std::string Hex(int code) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", code & 0xFF);
  return text;
}

std::string Number(const std::optional<int>& value) { return value ? std::to_string(*value) : ""; }

int Between(NoteClock::time_point from, NoteClock::time_point to) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
  return static_cast<int>(std::max<long long>(ms, 0));
}

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Stacked: return "stacked";
    case Outcome::Returned: return "returned";
    case Outcome::Rejected: return "rejected";
    case Outcome::Failed: return "failed";
    case Outcome::Cut: return "cut";
  }
  return "cut";
}

// The nearest rank: the smallest value with at least `percent` of the values at or below it (the
// median of an even count is the lower middle one). Empty when nothing was heard.
std::string Percentile(const std::map<int, int>& counts, int percent) {
  long long all = 0;
  for (const auto& [value, count] : counts) all += count;
  const long long rank = std::max<long long>((all * percent + 99) / 100, 1);
  long long seen = 0;
  for (const auto& [value, count] : counts)
    if ((seen += count) >= rank) return std::to_string(value);
  return "";
}

void AddGroup(Named& lines, const std::string& prefix, const NoteCounts::Group& group, bool firstPass) {
  lines.emplace_back(prefix, std::to_string(group.notes));
  lines.emplace_back(prefix + ".escrowed", std::to_string(group.escrowed));
  lines.emplace_back(prefix + ".stacked", std::to_string(group.stacked));
  lines.emplace_back(prefix + ".returned", std::to_string(group.returned));
  lines.emplace_back(prefix + ".rejected", std::to_string(group.rejected));
  for (const auto& [code, count] : group.rejects)
    lines.emplace_back(prefix + ".rejected." + Hex(code), std::to_string(count));
  lines.emplace_back(prefix + ".failed", std::to_string(group.failed));
  for (const auto& [code, count] : group.failures)
    lines.emplace_back(prefix + ".failed." + Hex(code), std::to_string(count));
  lines.emplace_back(prefix + ".cut", std::to_string(group.cut));
  if (firstPass) {
    std::string rate;
    if (group.notes > 0) {
      char text[16];
      std::snprintf(text, sizeof text, "%.1f", 100.0 * group.escrowed / group.notes);
      rate = text;
    }
    lines.emplace_back(prefix + ".first_pass_percent", rate);
  }
  for (std::size_t t = 0; t < group.times.size(); ++t) {
    lines.emplace_back(prefix + "." + kTimeNames[t] + ".median", Percentile(group.times[t], 50));
    lines.emplace_back(prefix + "." + kTimeNames[t] + ".p95", Percentile(group.times[t], 95));
  }
}

void Count(NoteCounts::Group& group, const NoteRecord& note) {
  ++group.notes;
  if (note.channel != 0) ++group.escrowed;
  switch (note.outcome) {
    case Outcome::Stacked: ++group.stacked; break;
    case Outcome::Returned: ++group.returned; break;
    case Outcome::Rejected:
      ++group.rejected;
      ++group.rejects[note.reason];
      break;
    case Outcome::Failed:
      ++group.failed;
      ++group.failures[note.reason];
      break;
    case Outcome::Cut: ++group.cut; break;
  }
  const std::optional<int>* times[] = {&note.toEscrow, &note.toDecision, &note.toCredit, &note.toReady};
  for (std::size_t t = 0; t < group.times.size(); ++t)
    if (*times[t]) ++group.times[t][**times[t]];
}

}  // namespace

std::vector<std::string> NoteRecord::Fields(const std::string& startText) const {
  return {std::to_string(number),
          startText,
          channel != 0 ? std::to_string(channel) : "",
          OutcomeName(outcome),
          reason != kNoReason ? Hex(reason) : "",
          Number(toEscrow),
          Number(toDecision),
          Number(toCredit),
          Number(toReady)};
}

void NoteCounts::Add(const NoteRecord& note) {
  Count(total, note);
  if (note.channel != 0) Count(channels[static_cast<std::size_t>(note.channel - 1)], note);
}

Named NoteCounts::Lines() const {
  Named lines;
  AddGroup(lines, "notes", total, true);
  for (int channel = 1; channel <= answer::kChannelCount; ++channel) {
    const Group& group = channels[static_cast<std::size_t>(channel - 1)];
    if (group.notes == 0) continue;
    char name[32];
    std::snprintf(name, sizeof name, "notes.channel.%02d", channel);
    AddGroup(lines, name, group, false);
  }
  return lines;
}

void NoteRoads::Begin(NoteClock::time_point at, std::chrono::system_clock::time_point wall, bool accepting) {
  open_ = true;
  outcomeKnown_ = false;
  note_ = NoteRecord{};
  note_.number = ++numbered_;
  note_.start = wall;
  accepting_ = accepting ? std::optional(at) : std::nullopt;
  escrow_ = ack_ = decision_ = credit_ = std::nullopt;
}

void NoteRoads::Out(Outcome outcome, int reason) {
  if (outcomeKnown_) return;
  outcomeKnown_ = true;
  note_.outcome = outcome;
  note_.reason = reason;
}

void NoteRoads::Decide(NoteClock::time_point at) {
  if (!escrow_ || decision_) return;
  decision_ = ack_ ? *ack_ : at;
  note_.toDecision = Between(*escrow_, *decision_);
}

void NoteRoads::End(const std::optional<NoteClock::time_point>& ready) {
  if (!open_) return;
  if (!outcomeKnown_ && credit_ && ready) Out(Outcome::Stacked);
  if (!outcomeKnown_) Out(Outcome::Cut);
  if (ready && credit_) note_.toReady = Between(*credit_, *ready);
  open_ = false;
  counts_.Add(note_);
  if (finished_) finished_(note_);
}

void NoteRoads::Cut(NoteClock::time_point) { End(std::nullopt); }

void NoteRoads::Hear(const AnswerRow& row, NoteClock::time_point at,
                     std::chrono::system_clock::time_point wall) {
  const Byte code = row.code;
  const bool again = code == lastCode_;
  lastCode_ = code;
  if (code == kAccepting) {
    // Accepting again on the same road is the same note; after the road's outcome it is the next one.
    if (open_ && outcomeKnown_) End(std::nullopt);
    if (!open_) Begin(at, wall, true);
    return;
  }
  if (code == kEscrow || code == kRejecting) {
    // On a road that has its outcome, the status that gave it heard again is that road's; another is a
    // next note whose Accepting was not seen, as is one with no road open.
    if (!open_ || (outcomeKnown_ && !again)) {
      End(std::nullopt);
      Begin(at, wall, false);
    }
    if (code == kRejecting) {
      Out(Outcome::Rejected, row.detail);
    } else if (!escrow_) {
      escrow_ = at;
      note_.channel = row.detail - kFirstEscrowCode + 1;
      if (accepting_) note_.toEscrow = Between(*accepting_, at);
    }
    return;
  }
  if (!open_) return;
  switch (code) {
    case kAck:
      // The acknowledgement of the next command comes after another status; one heard again is the same.
      if (escrow_ && !decision_ && !again) ack_ = at;
      break;
    case kStacking: Decide(at); break;
    case kReturning:
      Decide(at);
      if (escrow_) Out(Outcome::Returned);
      break;
    case kVendValid:
      if (!escrow_ || credit_) break;
      Decide(at);
      credit_ = at;
      note_.toCredit = Between(*decision_, at);
      break;
    case kStacked:
      if (escrow_) Out(Outcome::Stacked);
      break;
    case kIdling:
    case kInhibit: End(at); break;
    case kInitialize: End(std::nullopt); break;
    case kFailure: Out(Outcome::Failed, row.detail); break;
    default:
      if (code >= kPowerUp && code <= kPowerUpLast) {
        End(std::nullopt);
      } else if ((code >= kJamFirst && code <= kJamLast) || code == kCheated) {
        Out(Outcome::Failed, code);
      }
      break;
  }
}

Named MethodLines() {
  return {
      {"method.note",
       "one insertion: a road from the device's first Accepting (12h) until it is ready again (Idling 11h "
       "or Inhibit 1Ah); a re-insertion of the same note cannot be told from a new note, so each "
       "insertion is a note"},
      {"method.accepted",
       "stacked: Stacked (16h), or Vend valid (15h) and then ready; returned: Returning (18h) after escrow; "
       "rejected: Rejecting (17h) with its reason; failed: a jam or failure (43h-46h, 48h, 49h with its "
       "detail); cut: a reset, a power up, a disconnect or a lost port before the outcome"},
      {"method.first_pass",
       "notes that reached escrow (13h) over notes inserted, each insertion counted as a note; run each "
       "note once and set rejected ones aside for the rate to be the first-insertion rate"},
      {"method.times",
       "to_escrow 12h to 13h, to_decision 13h to the acknowledgement (50h) of the stack or return, "
       "to_credit that to Vend valid (15h), to_ready 15h to Idling or Inhibit; each status stamped when "
       "its answer is decoded, one poll period (200 ms) after the device changed at the latest, so each "
       "time is within 200 ms of the device's own; milliseconds"},
      {"method.percentiles", "median and p95 by nearest rank over the notes that have the time"},
  };
}

}  // namespace decode
