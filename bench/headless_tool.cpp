// zanbrel-headless: the tool's window logic, device link and decoder, run without a display.
//
//   zanbrel-headless [--polls N]
//   zanbrel-headless --floor [--polls N]
//
// The program is the tool's own TMain under a form backend of this file's: instead of an event
// loop it presses Connect at once, then ticks Timer1 at its own fixed pace (Interval apart from the
// moment the connect enabled it, missed ticks skipped, never piled up), for N ticks (default 300),
// and exits. The port is COM1 as the environment maps it (ZANBREL_COM1). It prints, one per line:
//   press REALTIME        the wall-clock time of the press, seconds (as strace -ttt stamps)
//   connect_ms MS         press to the end of the connect handler
//   polls N               ticks run
//   cpu_per_poll_us US    the process's user+system CPU from the first tick to the last, per tick
// What it leaves out is exactly what the window adds: the toolkit's event loop and drawing.
//
// With --floor it runs no tool at all, only the two wake-ups that every poll needs (the tick, then
// the end of the 65 ms pause), and prints cpu_per_poll_us for them: what this machine charges for
// waking a process up, below which no poll can go; and wake_late_median_ms, wake_late_p99_ms,
// wake_late_max_ms, wakes and wakes_late_over_1ms: how long after its time each wake-up came.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/forms/backend.h"
#include "ui/MUnit.h"

namespace {

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void SleepUntil(const timespec& due) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
  }
}

timespec Add(timespec t, unsigned ms) {
  t.tv_nsec += static_cast<long>(ms) * 1000000L;
  t.tv_sec += t.tv_nsec / 1000000000L;
  t.tv_nsec %= 1000000000L;
  return t;
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

class LoopBackend : public TFormsBackend {
 public:
  explicit LoopBackend(long polls) : polls_(polls) {}

  void Show(TForm&) override {}

  void Run() override {
    const double press = Seconds(CLOCK_REALTIME);
    const double pressMono = Seconds(CLOCK_MONOTONIC);
    Application->Dispatch([] { Main->ConButton->Click(); });
    std::printf("press %.6f\nconnect_ms %.3f\n", press, (Seconds(CLOCK_MONOTONIC) - pressMono) * 1000);
    std::fflush(stdout);

    TTimer* timer = Main->Timer1;
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    due = Add(due, timer->Interval());
    long ticks = 0;
    double cpuFirst = 0;
    while (!quit_ && timer->Enabled() && ticks < polls_) {
      SleepUntil(due);
      if (ticks == 0) cpuFirst = Seconds(CLOCK_PROCESS_CPUTIME_ID);
      Application->Dispatch([timer] { timer->Tick(); });
      ++ticks;
      // The next tick is due Interval after this one was; ticks missed while busy are skipped.
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      due = Add(due, timer->Interval());
      while (Before(due, now)) due = Add(due, timer->Interval());
    }
    const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuFirst;
    std::printf("polls %ld\ncpu_per_poll_us %.1f\n", ticks,
                ticks > 0 ? cpu / static_cast<double>(ticks) * 1e6 : 0.0);
  }

  void MessageBox(const TMessageBoxRequest& request) override {
    std::fprintf(stderr, "zanbrel-headless: message: %s\n", request.text.c_str());
  }

  void Quit() override { quit_ = true; }

 private:
  long polls_;
  bool quit_ = false;
};

double Milliseconds(const timespec& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The two wake-ups of a poll and nothing else. Also notes how late each wake-up came: what this
// machine's scheduler adds to any pause, the tool's included.
int Floor(long polls) {
  timespec due{};
  clock_gettime(CLOCK_MONOTONIC, &due);
  std::vector<double> late;
  late.reserve(static_cast<std::size_t>(std::max(0L, polls)) * 2);
  auto sleepAndNote = [&late](const timespec& until) {
    SleepUntil(until);
    late.push_back(Seconds(CLOCK_MONOTONIC) * 1e3 - Milliseconds(until));
  };
  const double cpuFirst = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  for (long i = 0; i < polls; ++i) {
    due = Add(due, 200);
    sleepAndNote(due);
    sleepAndNote(Add(due, 65));
  }
  const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuFirst;
  std::printf("polls %ld\ncpu_per_poll_us %.1f\n", polls,
              polls > 0 ? cpu / static_cast<double>(polls) * 1e6 : 0.0);
  if (!late.empty()) {
    std::sort(late.begin(), late.end());
    const std::size_t rank = (late.size() * 99 + 99) / 100;  // nearest rank
    const auto overOne = std::count_if(late.begin(), late.end(), [](double ms) { return ms > 1.0; });
    std::printf(
        "wake_late_median_ms %.3f\nwake_late_p99_ms %.3f\nwake_late_max_ms %.3f\nwakes %zu\n"
        "wakes_late_over_1ms %ld\n",
        late[late.size() / 2], late[rank - 1], late.back(), late.size(), static_cast<long>(overOne));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long polls = 300;
  bool floor = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--floor") == 0) {
      floor = true;
    } else if (std::strcmp(argv[i], "--polls") == 0 && i + 1 < argc) {
      polls = std::strtol(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: zanbrel-headless [--floor] [--polls N]\n");
      return 2;
    }
  }
  if (floor) return Floor(polls);
  LoopBackend backend(polls);
  Application->Initialize();
  Application->SetTitleFromProgram("zanbrel");
  Application->SetBackend(&backend);
  Application->CreateForm(Main);
  Application->Run();
  return 0;
}
