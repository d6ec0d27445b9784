#include "replay.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace sim {

namespace {

constexpr long long kEarlyMs = 50;  // a quarter of a 200 ms poll cycle

}  // namespace

Replay::Replay(Recording recording) : story_(std::move(recording.exchanges)), unit_(recording.unit) {
  BeginRun(0);
}

bool Replay::IsPoll(const Bytes& frame) {
  return frame.size() == kMinFrame && frame[2] == code::kStatusRequest;
}

std::size_t Replay::NonPollFrom(std::size_t i) const {
  while (i < story_.size() && IsPoll(story_[i].host)) ++i;
  return i;
}

// The first poll after `step` whose answer differs from the step's, or the run's end.
std::size_t Replay::NextStep(std::size_t step) const {
  std::size_t next = step + 1;
  while (next < runEnd_ && story_[next].answers == story_[step].answers) ++next;
  return next;
}

void Replay::BeginRun(std::size_t at) {
  runBegin_ = step_ = at;
  runEnd_ = NonPollFrom(at);
  shown_ = runStarted_ = false;
  polls_ = 0;
}

std::string Replay::WhereAt(std::size_t i) const {
  char text[96];
  if (i >= story_.size()) {
    std::snprintf(text, sizeof text, "after the recording's last frame, %zu", story_.size());
    return text;
  }
  std::snprintf(text, sizeof text, "%s %zu, %.3f s into the recording, frame %zu of %zu", unit_,
                story_[i].line, static_cast<double>(story_[i].atMs) / 1000.0, i + 1, story_.size());
  return text;
}

std::string Replay::Where() const { return WhereAt(runBegin_ == runEnd_ ? runEnd_ : step_); }

bool Replay::AtEnd() const {
  if (runEnd_ < story_.size()) return false;
  return runBegin_ == runEnd_ || (shown_ && NextStep(step_) >= runEnd_);
}

Departure Replay::Depart(const char* why, const Bytes& heard) const {
  return {why, heard, runEnd_ < story_.size() ? story_[runEnd_].host : Bytes{}, WhereAt(runEnd_)};
}

Replay::Reply Replay::Hear(const Bytes& frame, Clock::time_point now) {
  const bool next = runEnd_ < story_.size();
  if (IsPoll(frame)) {
    const bool last = runBegin_ == runEnd_ || (shown_ && NextStep(step_) >= runEnd_);
    // At the run's last status, when the recorded host acknowledged it after as many polls as this host
    // has made, the acknowledgement is due before the next poll.
    if (last && next && story_[runEnd_].host == MakeFrame({code::kAck}) && polls_ >= runEnd_ - step_)
      return {{},
              Depart("the acknowledgement missing: a status request where the recorded host acknowledged",
                     frame)};
    if (runBegin_ == runEnd_)
      return {status_.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{status_}, {}};
    if (!last && shown_) {
      const std::size_t after = NextStep(step_);
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - runStart_).count();
      // A host's poll timer is not the recorded one's to the millisecond: a poll a little before the
      // recorded change (up to kEarlyMs, and nearer to it than to the recorded poll before it) sees it.
      const long long early = std::min(kEarlyMs, (story_[after].atMs - story_[after - 1].atMs) / 2);
      if (elapsed >= story_[after].atMs - story_[runBegin_].atMs - early) {
        step_ = after;
        shown_ = false;
        polls_ = 0;
      }
    }
    if (!runStarted_) {
      runStarted_ = true;
      runStart_ = now;
    }
    shown_ = true;
    ++polls_;
    const std::vector<Bytes>& answers = story_[step_].answers;
    if (!answers.empty()) status_ = answers.front();
    if (!answers.empty() && (status_[2] == code::kIdling || status_[2] == code::kInhibit))
      inhibited_ = status_[2] == code::kInhibit;
    return {answers, {}};
  }
  if (!next) return {{}, Depart("a frame after the recording's end", frame)};
  if (story_[runEnd_].host != frame) return {{}, Depart("not the frame the recorded host sent next", frame)};
  if (frame.size() == kMinFrame + 1 && frame[2] == code::kSetInhibit) inhibited_ = frame[3] != 0x00;
  Reply reply{story_[runEnd_].answers, {}};
  BeginRun(runEnd_ + 1);
  return reply;
}

std::optional<Bytes> Replay::BillOutcome() const {
  for (std::size_t i = step_; i < story_.size(); ++i)
    for (const Bytes& answer : story_[i].answers)
      if (IsPoll(story_[i].host) && answer.size() == kMinFrame + 1 &&
          (answer[2] == code::kEscrow || answer[2] == code::kRejecting))
        return answer;
  return std::nullopt;
}

Identity Replay::RecordedIdentity(const Recording& recording, Identity identity) {
  for (const Exchange& e : recording.exchanges) {
    if (e.host.size() != kMinFrame || e.answers.size() != 1) continue;
    const Bytes& answer = e.answers.front();
    if (answer.size() <= kMinFrame || answer[2] != e.host[2]) continue;
    const Bytes data(answer.begin() + 3, answer.end() - 2);
    if (e.host[2] == code::kVersion) identity.version = data;
    if (e.host[2] == code::kBootVersion) identity.boot = data;
    if (e.host[2] == code::kCurrencyAssign && data.size() == identity.currency.size())
      identity.currency = data;
  }
  return identity;
}

}  // namespace sim
