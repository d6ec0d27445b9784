// zanbrel-client-soak: a rig's long run. zanbrel-cli (the program itself, as a child process) against
// id003-sim with --log and --report, a bill every few seconds for a given time: each bill inserted,
// waited for by an expect, stacked with Stack1 or Stack2 or returned, and its end expected.
//
// The client's resident memory (/proc/PID/statm) is sampled every second. The first minute (or the
// first third of a shorter run) is its warm-up: the allocator's arenas, the stdio buffers, the pages of
// the code first run. After it, what the client keeps of the run must not grow with the lines it
// printed: the soak fails when the resident memory at the end exceeds the warm-up's by more than the
// allocator's noise (kNoise) and a few bytes a line (kBytesPerLine), and it prints the growth per
// line either way (under AddressSanitizer, whose quarantine keeps freed memory, only the latter).
// Keeping every line for the report cost about 260 bytes a line; the lines go to the
// report's spools instead (record/whole_file.h). At the end the client must end with 0 and its report
// must hold every expect.
//
//   zanbrel-client-soak [SECONDS]    default ZANBREL_CLIENT_SOAK_SECONDS, else 90
//   ZANBREL_SOAK_CLI=PATH             another zanbrel-cli to soak (an older build, to compare)
// Exits 0 when every check held, 1 otherwise; prints its figures either way.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "child_process.h"
#include "log_lines.h"
#include "process_stats.h"
#include "sim_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr long kNoise = 24 * 1024;  // bytes: a few pages the allocator and stdio may still take
constexpr long kBytesPerLine = 16;  // what a kept line would cost is more than ten times this

long ResidentBytes(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

std::string Folder() {
  char pattern[] = "/tmp/zanbrel-client-soak-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) {
    std::perror("zanbrel-client-soak: mkdtemp");
    std::exit(2);
  }
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  const char* fromEnv = std::getenv("ZANBREL_CLIENT_SOAK_SECONDS");
  const long seconds = argc > 1 ? std::atol(argv[1]) : fromEnv != nullptr ? std::atol(fromEnv) : 90;
  const auto length = std::chrono::seconds(seconds);
  const auto warmUp = std::min<std::chrono::seconds>(60s, length / 3);

  const std::string folder = Folder();
  const std::string report = folder + "/soak.xml", log = folder + "/soak.log";
  SimProcess sim;
  const char* cli =
      std::getenv("ZANBREL_SOAK_CLI") != nullptr ? std::getenv("ZANBREL_SOAK_CLI") : ZANBREL_CLI_PATH;
  ChildProcess client({cli, "--port", sim.LinkPath(), "--log", log, "--report", report},
                      {ChildProcess::Input::Pipe, ChildProcess::Output::Pipe, false});

  // The command and the word its expect waits for.
  const char* roads[][2] = {{"stack1", "Stacked"}, {"stack2", "Stacked"}, {"return", "Returning"}};
  const auto start = Clock::now();
  auto nextSample = start;
  long lines = 0, linesAtWarmUp = -1, residentAtWarmUp = 0, resident = 0, peak = 0;
  int bills = 0;
  bool failed = false;
  // Reads the client's lines until one holds `text`, sampling its memory on the way.
  const auto readUntil = [&](const std::string& text) {
    const auto end = Clock::now() + 20s;
    while (Clock::now() < end) {
      if (Clock::now() >= nextSample) {
        nextSample += 1s;
        resident = ResidentBytes(client.Pid());
        if (Clock::now() - start >= warmUp) peak = std::max(peak, resident);
        if (linesAtWarmUp < 0 && Clock::now() - start >= warmUp) {
          linesAtWarmUp = lines;
          residentAtWarmUp = resident;
        }
      }
      const auto line = client.ReadLine(200ms);
      if (!line) continue;
      ++lines;
      if (line->find(text) != std::string::npos) return true;
    }
    return false;
  };
  if (!readUntil(logline::kIdling)) {
    std::fprintf(stderr, "zanbrel-client-soak: the client never idled\n");
    return 1;
  }
  while (Clock::now() - start < length) {
    const auto& road = roads[bills % 3];
    const int channel = 1 + bills % 8;
    client.Write("expect Escrow 15000\n" + std::string(road[0]) + "\nexpect " + road[1] + " 15000\n");
    sim.Send("insert " + std::to_string(channel));
    if (!readUntil(road[1]) || !readUntil(logline::kIdling)) {
      std::fprintf(stderr, "zanbrel-client-soak: bill %d's road did not end\n", bills + 1);
      failed = true;
      break;
    }
    ++bills;
    std::this_thread::sleep_for(1s);
  }
  const long residentAtEnd = ResidentBytes(client.Pid());
  client.Write("quit\n");
  client.CloseInput();
  const std::string rest = client.ReadToEnd(30s);
  const int status = client.Wait(30s);
  std::ifstream in(report);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t testcases = 0;
  for (auto at = xml.find("<testcase "); at != std::string::npos; at = xml.find("<testcase ", at + 1))
    ++testcases;

  const long after = lines - std::max(linesAtWarmUp, 0L);
  const long growth = residentAtEnd - residentAtWarmUp;
  std::printf(
      "zanbrel-client-soak: %lld s, %d bills, %ld lines (%ld after the %lld s warm-up)\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count()),
      bills, lines, after, static_cast<long long>(warmUp.count()));
  std::printf("  resident memory: %ld KiB after the warm-up, %ld KiB at the end, %ld KiB at most after it\n",
              residentAtWarmUp / 1024, residentAtEnd / 1024, peak / 1024);
  std::printf("  growth after the warm-up: %ld bytes, %.1f bytes a line\n", growth,
              after > 0 ? static_cast<double>(growth) / static_cast<double>(after) : 0.0);
  std::printf("  exit status %d, report %zu bytes with %zu testcases\n", status, xml.size(), testcases);
  if (process::kUnderAddressSanitizer) {
    // The client is built as this soak is: AddressSanitizer's quarantine keeps what it frees.
    std::printf("  memory check left to LeakSanitizer (AddressSanitizer build)\n");
  } else if (growth > kNoise + kBytesPerLine * after) {
    std::printf("  FAILED: the client's memory grew with its lines\n");
    failed = true;
  }
  if (status != 0 || testcases != static_cast<std::size_t>(1 + 2 * bills)) {
    std::printf("  FAILED: the run or its report is not whole (expected %d testcases)\n", 1 + 2 * bills);
    failed = true;
  }
  std::remove(report.c_str());
  std::remove(log.c_str());
  rmdir(folder.c_str());
  return failed ? 1 : 0;
}
