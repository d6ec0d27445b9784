// zanbrel-log-bench: what one more line costs the tool's log as the log grows, what a line costs in
// memory, and what a status poll costs while the log is long.
//
//   zanbrel-log-bench [--sizes 1000,10000,100000,1000000] [--timed N] [--polls N] [--poll-lines N]
//                     [--poll-apart] [--lines day|table|three]
//
// The tool's own TMain, shown by the platform's backend, its lines added through Memo1's Lines as
// the decoder adds them, from the answer table's texts (--lines, see Mix below: a bench day's walk by
// default). For each size the log is filled to it, the event loop handling what is waiting every 500
// lines (a paint among it), then N more lines (--timed, default 200) are added one at a time, each
// followed by drawing the window to its end; the median of those is the cost of one more line, beside
// the median CPU the window's thread spent on it. The heap in use at each size, against the heap at
// the first size, gives the memory a line takes, beside the line's own bytes (UTF-8, no line break).
//
// With COM1 mapped to a device (the simulator; see DeviceOnCom1) and --polls N (default 100; 0 leaves it
// out), the window connects and polls on its own timer: N polls with an empty log, then N with --poll-lines
// lines in it (default 1,000,000), three times over (the log emptied and filled again between). A
// poll's CPU is the process's CPU from one tick to the next; the table gives their median and mean.
// With --poll-apart the lines are held in a list of the bench's own instead, the log left empty: what
// a poll costs a process that only holds that much memory, against which the log's own share shows.
//
// Prints a Markdown table. Needs a display: bench/run gives it Xvfb and the simulator.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "decode/decoder.h"
#include "log_bench.h"
#include "log_lines.h"
#include "platform/forms/backend.h"
#include "ui/MUnit.h"

namespace {

using Clock = std::chrono::steady_clock;

// Which lines fill the log. Day: a bench day's walk, the device connected, then bills one after the
// other: seven of ten stacked (on each channel in turn), one returned from the escrow, two rejected
// (each reason in turn, the three long ones that wrap among them), with a connect every 104 bills.
// Table: the answer table's rows in turn (78 bytes a line on average; the figures taken before the
// day). Three: idling, accepting and the longest reject in turn, a line that wraps every third.
enum class Mix { Day, Table, Three };

constexpr std::pair<const char*, Mix> kMixes[] = {
    {"day", Mix::Day}, {"table", Mix::Table}, {"three", Mix::Three}};

// The answer table's row of a status (and its second byte).
std::size_t RowOf(int code, int detail = decode::kAnyDetail) {
  for (std::size_t i = 0; i < decode::AnswerTable.size(); ++i)
    if (decode::AnswerTable[i].code == code && decode::AnswerTable[i].detail == detail) return i;
  std::abort();
}

std::vector<std::size_t> Day() {
  std::vector<std::size_t> rows;
  const auto add = [&rows](std::initializer_list<std::size_t> more) { rows.insert(rows.end(), more); };
  add({RowOf(0x40), RowOf(0x50), RowOf(0x88), RowOf(0x89), RowOf(0x8A), RowOf(0x1B), RowOf(0x11)});
  constexpr int kBills = 104, kReasons = 13;
  for (int bill = 0, rejected = 0; bill < kBills; ++bill) {
    const std::size_t escrow = RowOf(0x13, 0x61 + bill % 8);
    if (bill % 5 == 3) {
      add({RowOf(0x12), RowOf(0x17, 0x71 + rejected++ % kReasons), RowOf(0x11)});
    } else if (bill % 10 == 9) {
      add({RowOf(0x12), escrow, RowOf(0x50), RowOf(0x18), RowOf(0x11)});
    } else {
      add({RowOf(0x12), escrow, RowOf(0x50), RowOf(0x14), RowOf(0x15), RowOf(0x16), RowOf(0x11)});
    }
  }
  return rows;
}

class LineSource {
 public:
  explicit LineSource(Mix mix) {
    if (mix == Mix::Day) {
      rows_ = Day();
    } else if (mix == Mix::Three) {
      rows_ = {RowOf(0x11), RowOf(0x12), RowOf(0x17, 0x79)};
    } else {
      for (std::size_t i = 0; i < decode::AnswerTable.size(); ++i) rows_.push_back(i);
    }
  }
  const char* Next() { return decode::AnswerTable[rows_[next_++ % rows_.size()]].line; }

 private:
  std::vector<std::size_t> rows_;
  std::size_t next_ = 0;
};

struct Options {
  std::vector<long> sizes{1000, 10000, 100000, 1000000};
  int timed = 200;
  int polls = 100;
  long pollLines = 1000000;
  bool pollApart = false;
  Mix mix = Mix::Day;
};

constexpr int kPollRounds = 3;

TStrings& Log() { return Main->Memo1->Lines; }

// Adds lines until the log (or other lines) holds count; returns their bytes.
// The event loop runs between every kBurst lines, as the program's runs between polls (a paint
// among what it handles).
std::size_t FillTo(long count, LineSource& source, TStrings& lines = Log()) {
  constexpr int kBurst = 500;
  std::size_t bytes = 0;
  for (int n = 1; lines.Count() < count; ++n) {
    const char* line = source.Next();
    bytes += std::strlen(line);
    lines.Add(line);
    if (n % kBurst == 0) HandleWaiting();
  }
  return bytes;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct SizeFigures {
  long lines;
  double lineMs;     // median cost of one more line, the window drawn
  double worstMs;    // the slowest of them
  double cpuMs;      // median CPU of the window's thread for one of them
  double fillUs;     // per line, while filling without drawing
  double heapBytes;  // per line, from the first size to this one
  double lineBytes;  // the lines' own bytes, per line, over the same lines
};

std::vector<SizeFigures> MeasureSizes(const Options& options) {
  std::vector<SizeFigures> figures;
  LineSource source(options.mix);
  Log().Clear();
  DrawNow();
  std::size_t firstHeap = 0, bytesSinceFirst = 0;
  long firstCount = 0;
  for (long size : options.sizes) {
    const long before = Log().Count();
    const Clock::time_point fillStart = Clock::now();
    std::size_t bytes = FillTo(size, source);
    const double fillSeconds = std::chrono::duration<double>(Clock::now() - fillStart).count();
    DrawNow();
    std::vector<double> costs, cpu;
    for (int i = 0; i < options.timed; ++i) {
      const char* line = source.Next();
      bytes += std::strlen(line);
      const double cpuStart = ThreadCpuSeconds();
      const Clock::time_point start = Clock::now();
      Log().Add(line);
      DrawNow();
      costs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      cpu.push_back((ThreadCpuSeconds() - cpuStart) * 1e3);
    }
    PumpFor(0.05);
    const std::size_t heap = HeapInUse();
    SizeFigures f{Log().Count(),
                  Median(costs),
                  *std::max_element(costs.begin(), costs.end()),
                  Median(cpu),
                  size > before ? fillSeconds * 1e6 / static_cast<double>(size - before) : 0,
                  0,
                  0};
    if (figures.empty()) {
      firstHeap = heap;
      firstCount = Log().Count();
    } else {
      bytesSinceFirst += bytes;
      const double added = static_cast<double>(Log().Count() - firstCount);
      f.heapBytes = (static_cast<double>(heap) - static_cast<double>(firstHeap)) / added;
      f.lineBytes = static_cast<double>(bytesSinceFirst) / added;
    }
    figures.push_back(f);
    std::fprintf(stderr, "log-bench: %ld lines, filling %.2f µs a line, one more %.3f ms\n", f.lines,
                 f.fillUs, f.lineMs);
  }
  return figures;
}

// The CPU each of the next polls ticks of Timer1 took, tick to tick.
std::vector<double> CpuPerPoll(int polls) {
  std::vector<double> stamps;
  const TNotifyEvent tick = Main->Timer1->OnTimer;
  Main->Timer1->OnTimer = [&stamps, tick](TObject* sender) {
    stamps.push_back(ProcessCpuSeconds());
    tick(sender);
  };
  const auto waitTicks = [&stamps](int until) {
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(until / 5 + 30);
    while (static_cast<int>(stamps.size()) < until && Clock::now() < limit) WaitEvent(1.0);
  };
  waitTicks(2);  // a tick that a long fill made late is behind us
  const std::size_t first = stamps.size() - 1;
  waitTicks(static_cast<int>(first) + polls + 1);
  Main->Timer1->OnTimer = tick;
  std::vector<double> costs;
  for (std::size_t i = first + 1; i < stamps.size(); ++i) costs.push_back((stamps[i] - stamps[i - 1]) * 1e6);
  return costs;
}

bool LogHas(const std::string& line) {
  const auto& lines = Log().Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct PollFigures {
  std::vector<double> empty, full;  // CPU per poll, µs
};

bool MeasurePolls(const Options& options, PollFigures& out) {
  Application->Dispatch([] { Main->ConButton->Click(); });
  const Clock::time_point limit = Clock::now() + std::chrono::seconds(30);
  while (!LogHas(logline::kIdling) && Clock::now() < limit) PumpFor(0.05);
  if (!Main->Timer1->Enabled() || !LogHas(logline::kIdling)) return false;
  LineSource source(options.mix);
  TStrings apart;
  TStrings& held = options.pollApart ? apart : Log();
  // Rounds in turn, so that a machine that gets busier or quieter weighs on both alike.
  for (int round = 0; round < kPollRounds; ++round) {
    Log().Clear();
    apart.Clear();
    const std::vector<double> empty = CpuPerPoll(options.polls);
    FillTo(options.pollLines, source, held);
    DrawNow();
    const std::vector<double> full = CpuPerPoll(options.polls);
    out.empty.insert(out.empty.end(), empty.begin(), empty.end());
    out.full.insert(out.full.end(), full.begin(), full.end());
    std::fprintf(stderr, "log-bench: poll median %.1f us empty, %.1f us with %ld lines\n", Median(empty),
                 Median(full), options.pollLines);
  }
  Application->Dispatch([] { Main->ConButton->Click(); });
  return true;
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

void PrintTable(const Options& options, const std::vector<SizeFigures>& sizes, const PollFigures* polls) {
  const char* mix = "";
  for (const auto& [name, value] : kMixes)
    if (value == options.mix) mix = name;
  std::printf(
      "| Lines in the log (%s) | One more line, window drawn (median, slowest) | Its CPU (median) |"
      " Filling, per line | Heap per line since %ld lines | Its own bytes | Ratio |\n"
      "|---|---|---|---|---|---|---|\n",
      mix, sizes.empty() ? 0L : sizes.front().lines);
  for (const SizeFigures& f : sizes) {
    std::printf("| %ld | %.3f ms, %.3f ms | %.3f ms | %.2f µs |", f.lines, f.lineMs, f.worstMs, f.cpuMs,
                f.fillUs);
    if (f.lineBytes > 0) {
      std::printf(" %.0f B | %.0f B | %.2f× |\n", f.heapBytes, f.lineBytes, f.heapBytes / f.lineBytes);
    } else {
      std::printf(" | | |\n");
    }
  }
  if (sizes.size() > 1)
    std::printf("\nOne more line at %ld lines against %ld: %.2f× (its CPU %.2f×).\n", sizes.back().lines,
                sizes.front().lines, sizes.back().lineMs / sizes.front().lineMs,
                sizes.back().cpuMs / sizes.front().cpuMs);
  if (polls != nullptr && !polls->empty.empty()) {
    std::printf(
        "\n| A poll (%d rounds of %d polls each, in turn) | CPU per poll: median, mean |\n|---|---|\n",
        kPollRounds, options.polls);
    const char* where = options.pollApart ? "held apart from the log" : "in the log";
    std::printf("| empty log | %.1f µs, %.1f µs |\n| %ld lines %s | %.1f µs, %.1f µs |\n",
                Median(polls->empty), Mean(polls->empty), options.pollLines, where, Median(polls->full),
                Mean(polls->full));
    // A clock that counts in scheduler ticks (GetProcessTimes under Wine: 10 ms) gives most polls
    // no time at all: then only the means tell.
    char medians[32] = "n/a";
    if (Median(polls->empty) > 0)
      std::snprintf(medians, sizeof medians, "%.2f×", Median(polls->full) / Median(polls->empty));
    std::printf("\nA poll with %ld lines %s against one with an empty log: %s (medians), %.2f× (means).\n",
                options.pollLines, where, medians, Mean(polls->full) / Mean(polls->empty));
  }
}

std::vector<long> ParseSizes(const char* text) {
  std::vector<long> sizes;
  for (const char* p = text; *p != '\0';) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    if (end == p || n <= 0) return {};
    sizes.push_back(n);
    p = *end == ',' ? end + 1 : end;
  }
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const bool value = i + 1 < argc;
    if (std::strcmp(argv[i], "--sizes") == 0 && value) {
      options.sizes = ParseSizes(argv[++i]);
    } else if (std::strcmp(argv[i], "--timed") == 0 && value) {
      options.timed = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--polls") == 0 && value) {
      options.polls = std::max(0, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--poll-lines") == 0 && value) {
      options.pollLines = std::max(1L, std::atol(argv[++i]));
    } else if (std::strcmp(argv[i], "--poll-apart") == 0) {
      options.pollApart = true;
    } else if (std::strcmp(argv[i], "--lines") == 0 && value) {
      const char* name = argv[++i];
      const auto* found = std::find_if(std::begin(kMixes), std::end(kMixes),
                                       [name](const auto& mix) { return std::strcmp(mix.first, name) == 0; });
      if (found == std::end(kMixes)) options.sizes.clear();
      if (found != std::end(kMixes)) options.mix = found->second;
    } else {
      options.sizes.clear();
    }
    if (options.sizes.empty()) {
      std::fprintf(stderr,
                   "usage: zanbrel-log-bench [--sizes N,N,...] [--timed N] [--polls N] [--poll-lines N]"
                   " [--poll-apart] [--lines day|table|three]\n");
      return 2;
    }
  }
  Application->Initialize();
  Application->SetTitleFromProgram("zanbrel");
  Application->SetBackend(&PlatformBackend());
  Application->CreateForm(Main);
  if (!ShowForm(*Main)) {
    std::fprintf(stderr, "zanbrel-log-bench: the window did not come up\n");
    return 1;
  }
  const std::vector<SizeFigures> sizes = MeasureSizes(options);
  PollFigures polls;
  const bool polled = options.polls > 0 && DeviceOnCom1() && MeasurePolls(options, polls);
  if (options.polls > 0 && !polled) std::fprintf(stderr, "zanbrel-log-bench: no polls (is COM1 a device?)\n");
  PrintTable(options, sizes, polled ? &polls : nullptr);
  delete Main;
  Main = nullptr;
  return 0;
}
