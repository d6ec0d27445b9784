// The timer on FLTK's event loop: ticks paced from tick start to tick start, a late tick right after
// a long handler, and no queue of ticks behind it. The bounds are loose: this is pacing, not speed.
#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>

#include "platform/forms/backend.h"
#include "x11_session.h"

namespace {

using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;

struct TTimerForm : TForm {
  explicit TTimerForm(TComponent* owner) : TForm(owner), Timer1(new TTimer(this)), Press(new TButton(this)) {
    SetCaption("Timer test");
    ClientWidth = 120;
    ClientHeight = 60;
    Press->SetParent(this);
    Press->SetBounds(10, 10, 100, 30);
    Press->SetCaption("Press");
    Press->OnClick = [this](TObject*) { ++presses; };
    Timer1->SetEnabled(false);
    Timer1->SetInterval(200);
    Timer1->OnTimer = [this](TObject*) {
      starts.push_back(Clock::now());
      ++ticks;
      std::this_thread::sleep_for(busy);
      if (boxAfterTick.exchange(false))
        Application->AfterHandler([this] {
          handlerDone = ticks.load();
          Application->MessageBox({"cannot write the log file", "Timer test", TMessageIcon::Error});
        });
    };
  }
  TTimer* Timer1;
  TButton* Press;
  std::atomic<int> presses{0};
  std::chrono::milliseconds busy{0};
  std::vector<Clock::time_point> starts;
  std::atomic<int> ticks{0};
  std::atomic<bool> boxAfterTick{false};  // the next tick opens a message box once its handler is over
  std::atomic<int> handlerDone{-1};       // the ticks there were when that box opened

  // Mean gap between tick starts, from tick `from` on, in milliseconds.
  double MeanGap(std::size_t from = 0) const {
    std::vector<double> gaps;
    for (std::size_t i = from + 1; i < starts.size(); ++i)
      gaps.push_back(std::chrono::duration<double, std::milli>(starts[i] - starts[i - 1]).count());
    return gaps.empty() ? 0 : std::accumulate(gaps.begin(), gaps.end(), 0.0) / gaps.size();
  }
};

class TimerX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->SetBackend(&PlatformBackend());
    form = new TTimerForm(Application);
    PlatformBackend().Show(*form);
    ASSERT_TRUE(MapWindow(*form));
  }
  void TearDown() override { delete form; }
  TTimerForm* form = nullptr;
};

TEST_F(TimerX11, ShortHandlerTicksComeIntervalApartFromStartToStart) {
  form->busy = 50ms;
  form->Timer1->SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return form->starts.size() >= 11; }, 30s));
  form->Timer1->SetEnabled(false);
  // 200 ms apart, not 200 + 50.
  EXPECT_GE(form->MeanGap(), 180.0);
  EXPECT_LE(form->MeanGap(), 240.0);
}

TEST_F(TimerX11, LongHandlerTicksFollowRightAwayAndNeverPileUp) {
  form->busy = 300ms;
  const auto start = Clock::now();
  form->Timer1->SetEnabled(true);
  PumpUntil([] { return false; }, 3000ms);
  const double period = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  // One tick each 300 ms or so (each one due while the previous ran), none queued behind them.
  const double expected = period / 300.0;
  EXPECT_GE(form->starts.size(), static_cast<std::size_t>(expected * 0.6));
  EXPECT_LE(form->starts.size(), static_cast<std::size_t>(expected + 1.5));
  EXPECT_GE(form->MeanGap(1), 290.0);

  // Once the handler is quick again, the pace is the interval: no burst of missed ticks.
  const std::size_t slow = form->starts.size();
  form->busy = 0ms;
  ASSERT_TRUE(PumpUntil([&] { return form->starts.size() >= slow + 4; }, 30s));
  form->Timer1->SetEnabled(false);
  EXPECT_GE(form->MeanGap(slow), 180.0);
}

TEST_F(TimerX11, ClicksAreHandledBetweenLongTicks) {
  form->busy = 300ms;
  form->Timer1->SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return form->starts.size() >= 2; }, 30s));
  const TPlace press = PlaceOf(*form->Press);
  const unsigned long window = WindowOf(*form);
  ASSERT_TRUE(Drive([&] {
    Click(window, press.cx(), press.cy());
    WaitFor([&] { return form->presses == 1; }, 20s);
  }));
  form->Timer1->SetEnabled(false);
  EXPECT_EQ(form->presses, 1);
}

// A message box a tick's handler leaves for after it (a failed record write's) runs a loop of its own;
// the timer ticks on behind it at its pace, as on Windows, and goes on after the box is closed.
TEST_F(TimerX11, TicksGoOnWhileABoxOpenedAfterATickIsUp) {
  form->boxAfterTick = true;
  form->Timer1->SetEnabled(true);
  int atBox = 0, whileUp = 0;
  ASSERT_TRUE(Drive([&] {
    if (!WaitFor([] { return ModalSnapshot().up; }, 20s)) return;
    atBox = form->ticks;
    std::this_thread::sleep_for(1000ms);
    whileUp = form->ticks - atBox;
    Keys({"Return"});
    WaitFor([] { return !ModalSnapshot().up; }, 10s);
  }));
  EXPECT_EQ(form->handlerDone, 1);  // the box came after the handler of the first tick
  EXPECT_GE(whileUp, 3);            // five are due in a second
  EXPECT_LE(whileUp, 6);
  const int closed = form->ticks;
  ASSERT_TRUE(PumpUntil([&] { return form->ticks >= closed + 2; }, 30s));
  form->Timer1->SetEnabled(false);
}

TEST_F(TimerX11, DisabledTimerDoesNotTick) {
  form->Timer1->SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return form->starts.size() >= 1; }, 30s));
  form->Timer1->SetEnabled(false);
  const std::size_t ticks = form->starts.size();
  PumpUntil([] { return false; }, 600ms);
  EXPECT_EQ(form->starts.size(), ticks);
}

}  // namespace
