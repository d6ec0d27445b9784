// zanbrel-monitor-flood MONITOR SECONDS [RATE]: zanbrel-monitor with both taps flooded at the line's
// full rate (11 bits a byte at 9600 baud: about 873 bytes a second each way; RATE times that when
// given), for SECONDS. Each side is a pseudo-terminal the bench writes as the line would: frames of the
// usual kinds with, now and then, junk and a damaged frame, in writes every 10 ms. The monitor writes
// its lines to a file and its capture to another, as a technician's run does.
//
// Every ten seconds it prints the monitor's CPU share over those ten seconds and its resident memory
// (/proc/PID/stat, /proc/PID/status), and at the end the medians of the first and the second half, the
// bytes sent each way and the lines the monitor wrote: flat CPU and memory is the goal.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "pty_pair.h"
#include "wire.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSecondsOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The line's bytes, frame after frame: polls and statuses, an escrow, a version answer, some junk, and
// every 50th frame damaged.
class Line {
 public:
  explicit Line(bool host) : host_(host) {}
  wire::Bytes Next() {
    ++count_;
    wire::Bytes frame;
    if (host_)
      frame = count_ % 7 == 0    ? wire::Frame({0x41})
              : count_ % 11 == 0 ? wire::Frame({0x50})
                                 : wire::Frame({0x11});
    else
      frame = count_ % 13 == 0   ? wire::Frame({0x13, 0x62})
              : count_ % 29 == 0 ? wire::Frame({0x88, 'Z', 'N', 'B', '-', '8', ' ', 'V', '1', '.', '2', '3',
                                                ' ', 'I', 'D', '0', '0', '3'})
                                 : wire::Frame({0x11});
    if (count_ % 50 == 0) frame.back() ^= 0x5A;
    if (count_ % 17 == 0) frame.insert(frame.begin(), {0x00, 0x37, 0xFC, 0x02});
    return frame;
  }

 private:
  bool host_;
  long count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zanbrel-monitor-flood MONITOR SECONDS [RATE]\n");
    return 2;
  }
  const std::string monitorPath = argv[1];
  const int seconds = std::atoi(argv[2]);
  const double rate = argc > 3 ? std::atof(argv[3]) : 1.0;
  const double bytesPerSecond = 9600.0 / 11.0 * rate;

  PtyPair host, device;
  char folder[] = "/tmp/zanbrel-flood-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 2;
  const std::string dir = folder;
  ChildProcess monitor({monitorPath, "--host", host.SlavePath(), "--device", device.SlavePath(), "--pcap",
                        dir + "/flood.pcapng"},
                       {ChildProcess::Input::Empty, ChildProcess::Output::Files, false});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  Line hostLine(true), deviceLine(false);
  wire::Bytes hostPending, devicePending;
  double owed = 0;
  std::size_t sentEach = 0;
  const Clock::time_point start = Clock::now();
  Clock::time_point tick = start;
  Clock::time_point sample = start;
  double lastCpu = CpuSecondsOf(monitor.Pid());
  std::vector<double> cpu, rss;
  std::printf("%8s %10s %12s\n", "seconds", "CPU %", "resident KiB");
  while (Clock::now() - start < std::chrono::seconds(seconds)) {
    tick += std::chrono::milliseconds(10);
    std::this_thread::sleep_until(tick);
    owed += bytesPerSecond / 100.0;
    const auto due = static_cast<std::size_t>(owed);
    owed -= static_cast<double>(due);
    for (auto [line, pending, pty] :
         {std::tuple{&hostLine, &hostPending, &host}, std::tuple{&deviceLine, &devicePending, &device}}) {
      while (pending->size() < due) {
        const wire::Bytes next = line->Next();
        pending->insert(pending->end(), next.begin(), next.end());
      }
      pty->Write(wire::Bytes(pending->begin(), pending->begin() + static_cast<long>(due)));
      pending->erase(pending->begin(), pending->begin() + static_cast<long>(due));
    }
    sentEach += due;
    if (Clock::now() - sample >= std::chrono::seconds(10)) {
      const double now = CpuSecondsOf(monitor.Pid());
      const double elapsed = std::chrono::duration<double>(Clock::now() - sample).count();
      sample = Clock::now();
      cpu.push_back(100.0 * (now - lastCpu) / elapsed);
      rss.push_back(static_cast<double>(ResidentKiB(monitor.Pid())));
      lastCpu = now;
      std::printf("%8.0f %10.2f %12.0f\n", std::chrono::duration<double>(sample - start).count(), cpu.back(),
                  rss.back());
      std::fflush(stdout);
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  monitor.Signal(SIGINT);
  const int status = monitor.Wait(std::chrono::seconds(10));
  long lines = 0;
  {
    std::istringstream out(monitor.Out());
    for (std::string line; std::getline(out, line);) ++lines;
  }
  const std::size_t half = cpu.size() / 2;
  std::printf("rate %.0f bytes/s each way, %zu bytes each way, %ld lines, status %d\n", bytesPerSecond,
              sentEach, lines, status);
  std::printf(
      "CPU %%: median %.2f (first half) %.2f (second half); resident KiB: %.0f at the first sample, "
      "%.0f at the last\n",
      Median(std::vector<double>(cpu.begin(), cpu.begin() + static_cast<long>(half))),
      Median(std::vector<double>(cpu.begin() + static_cast<long>(half), cpu.end())),
      rss.empty() ? 0.0 : rss.front(), rss.empty() ? 0.0 : rss.back());
  std::system(("rm -rf " + dir).c_str());
  return status == 130 ? 0 : 1;
}
