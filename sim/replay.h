// The recorded device's story, played to a host that polls on its own clock.
//
// The recording is cut at the host's frames that are not status requests (commands, acknowledgements):
// between two of them lies a run of polls, and a run is a row of steps, each a status the recorded
// device reported for one poll or more (Idling, then Accepting, then Escrow...).
//
//   A status request   is answered with the status of the current step. The step moves on to the next
//                      one of its run when the host has been shown it at least once and the recorded
//                      device had moved on by then: as long after the run's first poll as in the
//                      recording (a poll up to 50 ms early, nearer to the change than to the recorded
//                      poll before it, counts). So every status is shown however the host polls, at most one step a
//                      poll, and a device that moved by itself (a bill inserted, a reject running out)
//                      moves at the recorded time. The run's last step stays until the host sends the
//                      next frame of the story; after the recording's end, the last status stays.
//   The story's next   frame (the command or acknowledgement the recorded host sent next) is answered with
//                      what the recorded device answered to it, and the next run begins. When it comes
//                      before the run's last steps were shown, they are skipped.
//   A departure        is any other frame: a command the recording has not at that point, a different
//                      one, one after the recording's end; and a status request where the recorded host
//                      sent an acknowledgement (50h) after the status it was shown as often (the
//                      acknowledgement missing). The replay is then over: Departure says what was heard and where.
//
// It does no I/O and reads no clock, so it can be tested as a function of the frames and their times.
//
//   Replay     Hear: the answers to a sound frame from the host, or the departure
//   Status     the last status the host was shown; Inhibited, the inhibit the recorded host last set;
//              BillOutcome, the escrow or reject the recorded bill came to
//   Where      how far into the recording the story is; AtEnd, whether its last status has been shown
//   RecordedIdentity  the identity the recorded device answered with (88h, 89h, 8Ah), over defaults
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "device.h"
#include "recording.h"

namespace sim {

struct Departure {
  std::string why;    // "a different command", "the acknowledgement missing", ...
  Bytes heard;        // the host's frame
  Bytes recorded;     // the frame the recorded host sent at this point; empty after the recording's end
  std::string where;  // "line 57, 3.005 s into the recording, frame 23 of 104"
};

class Replay {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Replay(Recording recording);

  struct Reply {
    std::vector<Bytes> answers;
    std::optional<Departure> departure;
  };
  Reply Hear(const Bytes& frame, Clock::time_point now);

  const Bytes& Status() const { return status_; }
  // How the recording's bill in the works ends: its next escrow (13h) or reject (17h) status from here.
  std::optional<Bytes> BillOutcome() const;
  bool Inhibited() const { return inhibited_; }
  std::string Where() const;
  bool AtEnd() const;
  std::size_t Frames() const { return story_.size(); }

  static Identity RecordedIdentity(const Recording& recording, Identity defaults);

 private:
  static bool IsPoll(const Bytes& frame);
  std::size_t NonPollFrom(std::size_t i) const;
  std::size_t NextStep(std::size_t step) const;
  void BeginRun(std::size_t at);
  std::string WhereAt(std::size_t i) const;
  Departure Depart(const char* why, const Bytes& heard) const;

  std::vector<Exchange> story_;
  const char* unit_;          // "line" or "packet"
  std::size_t runBegin_ = 0;  // the run's first poll
  std::size_t runEnd_ = 0;    // the story's next frame that is not a poll (or the end)
  std::size_t step_ = 0;      // the current step's first poll
  bool shown_ = false;        // the current step has answered a poll
  std::size_t polls_ = 0;     // the polls the current step has answered
  bool runStarted_ = false;   // the run's first poll has been answered, at runStart_
  Clock::time_point runStart_{};
  Bytes status_;  // the last status shown (its frames, one after the other)
  bool inhibited_ = true;
};

}  // namespace sim
