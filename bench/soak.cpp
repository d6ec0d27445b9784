// zanbrel-soak: a long day at the bench. The tool's window logic (TMain, the same code the window runs,
// without a display) against id003-sim for a given time, its timer ticking every 200 ms.
//
// It connects, drives a few bills through the escrow (stacked with Stack1 or Stack2, returned, or
// rejected by the device with a reason), disconnects, and makes a few bare connect and disconnect
// cycles, over and over until the time is up. It checks:
//   - every bill's road is in the log, in order, and nothing else between two bills:
//       stacked   Accepting, Escrow (its channel), ACK, Stacking, Vend valid, Stacked, Idling
//       returned  Accepting, Escrow (its channel), ACK, Returning, Idling
//       rejected  Accepting, the reject with its reason, Idling
//   - open file descriptors (/proc/self/fd) after each disconnect are what they were after the first;
//   - memory does not grow beyond what the log holds: the heap in use after each disconnect (mallinfo2)
//     stays within the first one's plus the log's own bytes and a small allowance; resident memory
//     (/proc/self/statm) is reported. Under AddressSanitizer, whose quarantine holds freed memory on
//     purpose, the heap check is left to LeakSanitizer at exit.
//
//   zanbrel-soak [SECONDS]    default ZANBREL_SOAK_SECONDS, else 120
// Exits 0 when every check held, 1 otherwise; prints its figures either way.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "host_frames.h"
#include "log_lines.h"
#include "pacer.h"
#include "process_stats.h"
#include "pty_pair.h"
#include "sim_process.h"
#include "ui/MUnit.h"

namespace {

using wire::HexByte;

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// The lines, from the tests' own list by their codes.
std::string Line(std::uint8_t code, int detail = logline::kAny) {
  const std::string line = logline::For(code, detail);
  if (line.empty()) {
    std::fprintf(stderr, "zanbrel-soak: no line for %02X\n", code);
    std::exit(2);
  }
  return line;
}

long ResidentKiB() { return process::ResidentBytes() / 1024; }

std::size_t LogBytes() {
  std::size_t bytes = 0;
  for (const std::string& line : Main->Memo1->Lines.Lines()) bytes += line.size() + sizeof(std::string);
  return bytes;
}

const Lines& Log() { return Main->Memo1->Lines.Lines(); }

// One tick every 200 ms; a wait gives up after 10 s.
Pacer pacer;

struct Bill {
  enum Road { kStack1, kStack2, kReturn, kReject } road;
  int channel;     // 1 to 8 (stacked and returned bills)
  Byte reason;     // 71h to 7Eh (rejected bills)
  std::size_t at;  // where its road starts in the log
};

Lines Road(const Bill& bill) {
  const std::string accepting = Line(0x12), idling = Line(0x11);
  const std::string escrow = Line(0x13, 0x60 + bill.channel);
  switch (bill.road) {
    case Bill::kStack1:
    case Bill::kStack2: return {accepting, escrow, Line(0x50), Line(0x14), Line(0x15), Line(0x16), idling};
    case Bill::kReturn: return {accepting, escrow, Line(0x50), Line(0x18), idling};
    case Bill::kReject: return {accepting, Line(0x17, bill.reason), idling};
  }
  return {};
}

const char* RoadName(Bill::Road road) {
  switch (road) {
    case Bill::kStack1: return "stack 1";
    case Bill::kStack2: return "stack 2";
    case Bill::kReturn: return "return";
    case Bill::kReject: return "reject";
  }
  return "?";
}

SimProcess* theSim = nullptr;

int Fail(const std::string& why) {
  std::fprintf(stderr, "zanbrel-soak: FAILED: %s\n", why.c_str());
  std::fprintf(stderr, "zanbrel-soak: the log of this connection:\n");
  for (const std::string& line : Log()) std::fprintf(stderr, "  %s\n", line.c_str());
  std::fprintf(stderr, "zanbrel-soak: the simulator's trace, polls answered with idling left out:\n");
  for (const TraceLine& line : theSim->Trace())
    if (line.text.find(hostframe::kStatus) == std::string::npos)
      std::fprintf(stderr, "  %s\n", line.text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 120;
  if (const char* env = std::getenv("ZANBREL_SOAK_SECONDS"); env != nullptr && std::atoi(env) > 0)
    seconds = std::atoi(env);
  if (argc > 1 && std::atoi(argv[1]) > 0) seconds = std::atoi(argv[1]);

  SimProcess sim({"--seed", "3"});
  theSim = &sim;
  ScopedEnv com1("ZANBREL_COM1", sim.LinkPath());
  ScopedEnv com2("ZANBREL_COM2", "/nonexistent/com2");
  Application->CreateForm(Main);

  std::mt19937 random(1);
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  int cycles = 0, sessions = 0, bills = 0, roads[4] = {};
  std::size_t logLines = 0, fdFirst = 0, fdMax = 0, fdLast = 0, heapFirst = 0, heapMax = 0, heapLast = 0;
  long rssFirst = 0, rssMax = 0, rssLast = 0;

  while (Clock::now() < end || sessions == 0) {
    // A session with bills.
    Main->ConButton->Click();
    ++cycles;
    if (!Main->Connected || !Application->UnshownMessages.empty())
      return Fail("the connect did not complete");
    if (Main->ListBox1->Items.Count() != 8) return Fail("the channel list does not hold 8 items");
    if (!pacer.UntilNew(Line(0x11))) return Fail("the device did not become idle after the connect");
    std::vector<Bill> done;
    const int count = 2 + static_cast<int>(random() % 3);
    for (int i = 0; i < count; ++i) {
      Bill bill{static_cast<Bill::Road>(random() % 4), 1 + static_cast<int>(random() % 8),
                static_cast<Byte>(0x71 + random() % 14), Log().size()};
      if (bill.road == Bill::kReject) {
        if (!sim.Send("reject " + HexByte(bill.reason))) return Fail("the simulator refused the reject");
      } else {
        if (!sim.Send("insert " + std::to_string(bill.channel)))
          return Fail("the simulator refused the bill");
        if (!pacer.UntilNew(Line(0x13, 0x60 + bill.channel)))
          return Fail("the bill did not reach the escrow");
        TButton* button = bill.road == Bill::kStack1   ? Main->AcceptButton1
                          : bill.road == Bill::kStack2 ? Main->AcceptButton2
                                                       : Main->ReturnButton;
        button->Click();
      }
      if (!pacer.UntilNew(Line(0x11)))
        return Fail(std::string("the bill (") + RoadName(bill.road) + ") did not end idle");
      done.push_back(bill);
      ++bills;
      ++roads[bill.road];
    }
    pacer.Ticks(3);  // a quiet moment: nothing may be logged
    for (std::size_t i = 0; i < done.size(); ++i) {
      const std::size_t from = done[i].at, to = i + 1 < done.size() ? done[i + 1].at : Log().size();
      const Lines expected = Road(done[i]);
      if (!std::equal(Log().begin() + static_cast<std::ptrdiff_t>(from),
                      Log().begin() + static_cast<std::ptrdiff_t>(to), expected.begin(), expected.end()))
        return Fail(
            "bill " + std::to_string(bills - static_cast<int>(done.size()) + static_cast<int>(i) + 1) + " (" +
            RoadName(done[i].road) + ") left another road in the log from line " + std::to_string(from + 1));
    }
    logLines += Log().size();
    Main->ConButton->Click();
    if (Main->Connected) return Fail("the disconnect did not complete");
    ++sessions;

    // Bare connect and disconnect cycles.
    for (int i = 0; i < 3; ++i) {
      Main->ConButton->Click();
      Main->ConButton->Click();
      ++cycles;
      if (Main->Connected || !Application->UnshownMessages.empty())
        return Fail("a bare connect cycle failed");
    }

    fdLast = process::OpenDescriptors();
    heapLast = process::HeapInUse();
    rssLast = ResidentKiB();
    if (sessions == 1) {
      fdFirst = fdLast;
      heapFirst = heapLast;
      rssFirst = rssLast;
    }
    fdMax = std::max(fdMax, fdLast);
    heapMax = std::max(heapMax, heapLast);
    rssMax = std::max(rssMax, rssLast);
    if (fdLast != fdFirst)
      return Fail("open descriptors went from " + std::to_string(fdFirst) + " to " + std::to_string(fdLast));
    // The log (emptied by each connect) is the only thing allowed to hold more; 64 KiB for the allocator.
    if (!process::kUnderAddressSanitizer && heapLast > heapFirst + LogBytes() + 64 * 1024)
      return Fail("heap in use grew from " + std::to_string(heapFirst) + " to " + std::to_string(heapLast) +
                  " bytes");
  }

  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf(
      "zanbrel-soak: %.0f s, %d sessions, %d connect cycles, %d bills (%d stack 1, %d stack 2, %d returned, "
      "%d rejected), %zu log lines checked\n",
      took, sessions, cycles, bills, roads[0], roads[1], roads[2], roads[3], logLines);
  std::printf("zanbrel-soak: descriptors %zu after the first session, %zu at the end, %zu at most\n", fdFirst,
              fdLast, fdMax);
  if (process::kUnderAddressSanitizer) {
    std::printf("zanbrel-soak: heap check left to LeakSanitizer (AddressSanitizer build)\n");
  } else {
    std::printf("zanbrel-soak: heap in use %zu bytes after the first session, %zu at the end, %zu at most\n",
                heapFirst, heapLast, heapMax);
  }
  std::printf("zanbrel-soak: resident %ld KiB after the first session, %ld KiB at the end, %ld KiB at most\n",
              rssFirst, rssLast, rssMax);
  delete Main;
  Main = nullptr;
  std::printf("zanbrel-soak: all checks held\n");
  return 0;
}
