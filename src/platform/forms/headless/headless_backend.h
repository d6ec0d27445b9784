// The form toolkit without a display, for the programs that run the window's logic on a console
// (zanbrel-cli) or measure it (the headless benchmark). No widget is made; a message box goes to the
// program's driver; Run is an event loop of its own, which ticks the shown forms' timers on their
// grid and otherwise waits for the next due time or until it is woken.
//
// The pace of a timer (TimerPace): its ticks are due Interval apart, counted from when it was enabled
// or given a new interval; a tick that comes late is not made up for: the next is due at the first
// slot of the same grid after the late one ended, so ticks never pile up. A tick never interrupts a
// handler: the loop runs one thing at a time.
//
// What the program does between the ticks is its Driver's: Start runs once the form is shown (the
// client presses Connect there), Step after every pass of the loop (each tick, each wake-up, and the
// time the previous Step asked for) and says when it wants the next one. Wake ends the loop's wait
// from any thread (a reader of the standard input); Quit ends Run.
//
//   TimerPace        the rule, on times the caller gives
//   Driver           what a program does in the loop: Start, Step, Ticked, Message; Quit ends the loop
//   HeadlessBackend  Show, Run, Quit, MessageBox; Wake and Waker (for another thread)
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/forms/backend.h"

namespace headless {

using Clock = std::chrono::steady_clock;

class TimerPace {
 public:
  // Enabled, or given a new interval, at `now`: the grid starts there. An interval of 0 never ticks.
  void Start(Clock::time_point now, Clock::duration interval);
  void Stop() { running_ = false; }
  bool Running() const { return running_; }
  bool IsDue(Clock::time_point now) const { return running_ && now >= due_; }
  // The next tick's time; only while running.
  Clock::time_point Due() const { return due_; }
  // A tick that ended at `now`: the next is due at the first slot of the grid after it.
  void Ticked(Clock::time_point now);

 private:
  bool running_ = false;
  Clock::duration interval_{};
  Clock::time_point due_{};
};

class HeadlessBackend;

class Driver {
 public:
  virtual ~Driver() = default;
  // Once, in Run, after the form is shown and before anything ticks.
  virtual void Start() {}
  // After each pass of the loop; returns when it wants to be stepped again at the latest
  // (Clock::time_point::max() for no time of its own: then a tick or a wake-up steps it).
  virtual Clock::time_point Step(Clock::time_point now) = 0;
  // After each tick of a timer.
  virtual void Ticked(TTimer&) {}
  // A message box the window's logic showed.
  virtual void Message(const TMessageBoxRequest& request) = 0;

 protected:
  // Ends the loop of the backend this driver drives, once what runs now returns.
  void Quit();

 private:
  friend class HeadlessBackend;
  HeadlessBackend* loop_ = nullptr;
};

// What another thread holds to wake the loop: the loop's wait, shared, so it may outlive the backend
// (a reader blocked on its input when the program ends).
class Waker {
 public:
  void Wake();

 private:
  friend class HeadlessBackend;
  struct Wait {
    std::mutex lock;
    std::condition_variable woken;
    bool pending = false;
  };
  explicit Waker(std::shared_ptr<Wait> wait) : wait_(std::move(wait)) {}
  std::shared_ptr<Wait> wait_;
};

class HeadlessBackend : public TFormsBackend {
 public:
  explicit HeadlessBackend(Driver& driver);
  ~HeadlessBackend() override;

  // Gives the form's timers a peer on this loop (a form has no widgets here).
  void Show(TForm& form) override;
  void Run() override;
  void MessageBox(const TMessageBoxRequest& request) override { driver_.Message(request); }
  void Quit() override { quit_ = true; }

  void Wake() { Waker(wait_).Wake(); }
  Waker MakeWaker() const { return Waker(wait_); }

 private:
  class TimerPeer;
  // Waits until `until`, or until woken; a wake-up that came before the wait ends it at once.
  void WaitUntil(Clock::time_point until);

  Driver& driver_;
  std::vector<TimerPeer*> timers_;  // those of the shown forms, in the order they were realised
  std::shared_ptr<Waker::Wait> wait_;
  bool quit_ = false;
};

}  // namespace headless
