// The display-free backend (platform/forms/headless): the timer's pace rule, and its loop ticking a
// form's timer on that grid, stepping its driver, woken from another thread.
#include "platform/forms/headless/headless_backend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

using headless::Clock;
using std::chrono::milliseconds;

// The rule on times of its own: the grid starts where the timer is started, a tick that ends late makes
// the next one due at the first slot after its end, and one that ends on a slot skips that slot too.
TEST(TimerPace, TicksAreDueIntervalApartFromTheStartAndMissedSlotsAreSkipped) {
  const Clock::time_point t0{};
  struct Case {
    int endedAt;  // ms after the start: when the tick that was due ended
    int nextDue;  // ms after the start
  };
  const Case ticks[] = {{200, 400}, {405, 600}, {799, 800}, {1000, 1200}, {1650, 1800}, {2401, 2600}};
  headless::TimerPace pace;
  EXPECT_FALSE(pace.Running());
  pace.Start(t0, milliseconds(200));
  EXPECT_EQ(pace.Due(), t0 + milliseconds(200));
  EXPECT_FALSE(pace.IsDue(t0 + milliseconds(199)));
  EXPECT_TRUE(pace.IsDue(t0 + milliseconds(200)));
  for (const Case& c : ticks) {
    pace.Ticked(t0 + milliseconds(c.endedAt));
    EXPECT_EQ(pace.Due(), t0 + milliseconds(c.nextDue)) << "a tick that ended at " << c.endedAt << " ms";
  }
  // Started again (enabled, a new interval): a new grid from there.
  pace.Start(t0 + milliseconds(2450), milliseconds(50));
  EXPECT_EQ(pace.Due(), t0 + milliseconds(2500));
  pace.Stop();
  EXPECT_FALSE(pace.IsDue(t0 + milliseconds(9999)));
  pace.Start(t0, milliseconds(0));  // an interval of 0 never ticks, as on the platforms
  EXPECT_FALSE(pace.Running());
}

class Form : public TForm {
 public:
  Form() : TForm(nullptr), Timer(new TTimer(this)) {}
  TTimer* Timer;
};

// Ends the loop after a number of ticks, or once told to stop; notes when each tick began and ended.
class Ticks : public headless::Driver {
 public:
  Clock::time_point Step(Clock::time_point) override {
    ++steps;
    if (static_cast<int>(ended.size()) >= count || stop) Quit();
    return Clock::time_point::max();
  }
  void Ticked(TTimer&) override { ended.push_back(Clock::now()); }
  void Message(const TMessageBoxRequest&) override {}

  int count = 1000;
  std::vector<Clock::time_point> began, ended;
  std::atomic<int> steps{0};
  std::atomic<bool> stop{false};
};

class HeadlessBackend : public testing::Test {
 protected:
  Ticks driver;
  headless::HeadlessBackend backend{driver};
  Form form;
};

// The loop on a real clock, so the bounds are what a loaded machine keeps: a tick never comes before
// its slot, never two in one slot, and the one after a long tick comes in the first slot after it.
TEST_F(HeadlessBackend, RunTicksTheFormsTimerOnItsGridAndSkipsWhatALongTickMissed) {
  constexpr auto kInterval = milliseconds(100);
  driver.count = 6;
  form.Timer->SetInterval(100);
  form.Timer->SetEnabled(false);
  form.Timer->OnTimer = [this](TObject*) {
    driver.began.push_back(Clock::now());
    if (driver.began.size() == 3) std::this_thread::sleep_for(milliseconds(250));  // misses two slots
  };
  backend.Show(form);
  const Clock::time_point enabled = Clock::now();
  form.Timer->SetEnabled(true);  // the grid starts here
  backend.Run();

  ASSERT_EQ(driver.began.size(), 6u);
  const auto slot = [&](Clock::time_point t) { return (t - enabled) / kInterval; };
  for (std::size_t i = 0; i < driver.began.size(); ++i) {
    EXPECT_GE(slot(driver.began[i]), static_cast<long>(i) + 1) << "tick " << i << " came before its slot";
    if (i == 0) continue;
    EXPECT_GT(slot(driver.began[i]), slot(driver.began[i - 1])) << "two ticks in one slot";
    EXPECT_GE(driver.began[i], driver.ended[i - 1]) << "a tick interrupted another";
  }
  // The slots the long tick covered are skipped: the next one is the first after its end, not sooner.
  EXPECT_GE(slot(driver.began[3]), slot(driver.ended[2]) + 1);
  EXPECT_GE(driver.began[3] - driver.began[2], milliseconds(250));
}

TEST_F(HeadlessBackend, ATimerStoppedOrStartedByAHandlerIsHeardAtOnce) {
  form.Timer->SetInterval(50);
  int ticks = 0;
  Clock::time_point restarted{};
  form.Timer->OnTimer = [&](TObject*) {
    if (++ticks == 1) {
      // Stopped and started again within the tick: a new grid from here.
      form.Timer->SetEnabled(false);
      restarted = Clock::now();
      form.Timer->SetEnabled(true);
    } else if (ticks == 2) {
      EXPECT_GE(Clock::now() - restarted, milliseconds(50));
      form.Timer->SetEnabled(false);
      driver.stop = true;
    }
  };
  backend.Show(form);  // enabled when shown: the grid starts at the show
  backend.Run();
  EXPECT_EQ(ticks, 2);  // none after it was stopped
  EXPECT_FALSE(form.Timer->Enabled());
}

TEST_F(HeadlessBackend, AWakeFromAnotherThreadStepsTheDriverAndAWakerMayOutliveTheLoop) {
  std::optional<headless::Waker> waker;
  {
    Ticks alone;
    headless::HeadlessBackend loop(alone);
    waker = loop.MakeWaker();
    std::thread other([&] {
      while (alone.steps == 0) std::this_thread::sleep_for(milliseconds(10));
      std::this_thread::sleep_for(milliseconds(50));  // the loop waits by now
      alone.stop = true;
      waker->Wake();
    });
    loop.Run();  // nothing to tick and no time of the driver's own: only the wake-up ends the wait
    other.join();
    EXPECT_EQ(alone.steps, 2);  // once at the start, once woken
  }
  waker->Wake();  // the wait it shares is still there
}

}  // namespace
