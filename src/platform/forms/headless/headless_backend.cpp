#include "platform/forms/headless/headless_backend.h"

#include <algorithm>

namespace headless {

void TimerPace::Start(Clock::time_point now, Clock::duration interval) {
  interval_ = interval;
  running_ = interval > Clock::duration::zero();
  due_ = now + interval;
}

void TimerPace::Ticked(Clock::time_point now) {
  if (!running_) return;
  // Whole intervals past the due time: the slots missed while the tick ran are skipped.
  const auto missed = now >= due_ ? (now - due_) / interval_ + 1 : 0;
  due_ += interval_ * missed;
}

void Waker::Wake() {
  const std::lock_guard<std::mutex> hold(wait_->lock);
  wait_->pending = true;
  wait_->woken.notify_one();
}

// A timer's peer: its pace, started anew by every change of the timer (enabled, a new interval), as
// the platforms' timers are set again.
class HeadlessBackend::TimerPeer : public TPeer {
 public:
  TimerPeer(HeadlessBackend& backend, TTimer& timer) : backend_(&backend), timer_(timer) {
    backend.timers_.push_back(this);
    Changed(TProperty::Enabled);
  }
  ~TimerPeer() override {
    if (backend_ != nullptr) std::erase(backend_->timers_, this);
  }
  void Changed(TProperty) override {
    if (timer_.Enabled()) {
      pace_.Start(Clock::now(), std::chrono::milliseconds(timer_.Interval()));
    } else {
      pace_.Stop();
    }
  }
  const TimerPace& Pace() const { return pace_; }
  TTimer& Timer() const { return timer_; }
  void Ticked() { pace_.Ticked(Clock::now()); }
  // The backend went first (the forms live on to the program's exit).
  void Forget() { backend_ = nullptr; }

 private:
  HeadlessBackend* backend_;
  TTimer& timer_;
  TimerPace pace_;
};

void Driver::Quit() {
  if (loop_ != nullptr) loop_->Quit();
}

HeadlessBackend::HeadlessBackend(Driver& driver) : driver_(driver), wait_(std::make_shared<Waker::Wait>()) {
  driver.loop_ = this;
}

HeadlessBackend::~HeadlessBackend() {
  for (TimerPeer* timer : timers_) timer->Forget();
  if (driver_.loop_ == this) driver_.loop_ = nullptr;
}

void HeadlessBackend::Show(TForm& form) {
  for (TTimer* timer : form.Timers()) timer->Peer = std::make_unique<TimerPeer>(*this, *timer);
}

void HeadlessBackend::Run() {
  quit_ = false;
  driver_.Start();
  while (!quit_) {
    // Every timer that is due ticks once; a handler may stop or start timers, even end the loop.
    for (std::size_t i = 0; i < timers_.size() && !quit_; ++i) {
      TimerPeer* timer = timers_[i];
      if (!timer->Pace().IsDue(Clock::now())) continue;
      TTimer& ticked = timer->Timer();
      Application->Dispatch([&ticked] { ticked.Tick(); });
      if (i < timers_.size() && timers_[i] == timer) timer->Ticked();
      driver_.Ticked(ticked);
    }
    if (quit_) break;
    Clock::time_point next = driver_.Step(Clock::now());
    if (quit_) break;
    for (const TimerPeer* timer : timers_)
      if (timer->Pace().Running()) next = std::min(next, timer->Pace().Due());
    WaitUntil(next);
  }
}

void HeadlessBackend::WaitUntil(Clock::time_point until) {
  std::unique_lock<std::mutex> hold(wait_->lock);
  const auto woken = [this] { return wait_->pending; };
  if (until == Clock::time_point::max()) {
    wait_->woken.wait(hold, woken);
  } else {
    wait_->woken.wait_until(hold, until, woken);
  }
  wait_->pending = false;
}

}  // namespace headless
