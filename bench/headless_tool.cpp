// zanbrel-headless: the tool's window logic, device link and decoder, run without a display.
//
//   zanbrel-headless [--polls N] [--port NAME]
//   zanbrel-headless --floor [--polls N]
//
// The program is the tool's own TMain on the display-free backend (platform/forms/headless), as
// zanbrel-cli is: it presses Connect at once, then the backend's loop ticks Timer1 at its pace
// (Interval apart from the moment the connect enabled it, missed ticks skipped, never piled up), for
// N ticks (default 300), and it exits. The port is COM1 as the environment maps it (ZANBREL_COM1), or
// the one --port names as the window's --port does (a network port, rfc2217://HOST:PORT). It prints,
// one per line:
//   press REALTIME        the wall-clock time of the press, seconds (as strace -ttt stamps)
//   connect_ms MS         press to the end of the connect handler
//   polls N               ticks run
//   cpu_per_poll_us US    the process's user+system CPU from the end of the connect to the last tick,
//                         per tick (the loop's waits in between cost none)
//   reads N, reads_status_whole N   the reads of the polls, and those that held the status answer
//                         whole (one frame of five bytes): the answer was back within the 65 ms pause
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

#include "link/link.h"
#include "platform/forms/headless/headless_backend.h"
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

// Presses Connect, then counts the loop's ticks of Timer1 and ends the loop after the last one.
class Polls : public headless::Driver {
 public:
  explicit Polls(long polls) : polls_(polls) {}

  void Start() override {
    const double press = Seconds(CLOCK_REALTIME);
    const double pressMono = Seconds(CLOCK_MONOTONIC);
    Application->Dispatch([] { Main->ConButton->Click(); });
    std::printf("press %.6f\nconnect_ms %.3f\n", press, (Seconds(CLOCK_MONOTONIC) - pressMono) * 1000);
    std::fflush(stdout);
    cpuFirst_ = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    tap_ = devlink::TapLine([this](devlink::Direction direction, const Byte* bytes, std::size_t count) {
      if (direction != devlink::Direction::Received) return;
      ++reads_;
      if (count == 5 && bytes[0] == 0xFC && bytes[1] == 0x05) ++whole_;
    });
  }
  headless::Clock::time_point Step(headless::Clock::time_point) override {
    if (!Main->Timer1->Enabled() || ticks_ >= polls_) Quit();
    return headless::Clock::time_point::max();
  }
  void Ticked(TTimer&) override { ++ticks_; }
  void Message(const TMessageBoxRequest& request) override {
    std::fprintf(stderr, "zanbrel-headless: message: %s\n", request.text.c_str());
  }

  void Report() const {
    const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuFirst_;
    std::printf("polls %ld\ncpu_per_poll_us %.1f\nreads %ld\nreads_status_whole %ld\n", ticks_,
                ticks_ > 0 ? cpu / static_cast<double>(ticks_) * 1e6 : 0.0, reads_, whole_);
  }

 private:
  long polls_;
  long ticks_ = 0;
  double cpuFirst_ = 0;
  long reads_ = 0, whole_ = 0;
  base::Subscription tap_;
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
  std::string port;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--floor") == 0) {
      floor = true;
    } else if (std::strcmp(argv[i], "--polls") == 0 && i + 1 < argc) {
      polls = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      port = argv[++i];
    } else {
      std::fprintf(stderr, "usage: zanbrel-headless [--floor] [--polls N] [--port NAME]\n");
      return 2;
    }
  }
  if (floor) return Floor(polls);
  Polls driver(polls);
  headless::HeadlessBackend backend(driver);
  Application->Initialize();
  Application->SetTitleFromProgram("zanbrel");
  Application->SetBackend(&backend);
  Application->CreateForm(Main);
  if (!port.empty()) Main->ChoosePort(port);
  Application->Run();
  Application->SetBackend(nullptr);
  driver.Report();
  return 0;
}
