// zanbrel-cli on real lines: id003-sim with the timing of a validator's cable (each byte 1.146 ms at
// 9600 8E1 both ways), a device that answers some milliseconds after a request has come in, a USB
// adapter that hands its bytes over on its latency timer, and ser2net behind a TCP relay that delays
// each way. One cell of the grid is one test: a connect and a bill's road, and in every cell within
// the receive's bound every label, every channel and every log line exact, and no acknowledgement the
// device did not ask for. The cell beyond the bound shows what a device that answers later than the
// pause does: its answer is read by the next receive.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "delay_relay.h"
#include "host_frames.h"
#include "log_lines.h"
#include "ser2net_process.h"
#include "sim_process.h"

namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

struct Cell {
  std::string name;
  std::vector<std::string> delivery;  // how id003-sim carries bytes
  int delayMs;                        // the device's answer delay
  int networkMs = -1;                 // ser2net behind the relay, this much each way; -1: the local line
};

void PrintTo(const Cell& cell, std::ostream* out) { *out << cell.name; }

std::string CellName(const testing::TestParamInfo<Cell>& info) { return info.param.name; }

std::vector<Cell> Grid() {
  const std::pair<const char*, std::vector<std::string>> deliveries[] = {
      {"Instant", {"--line", "instant"}},
      {"Paced", {"--line", "real"}},
      {"Adapter1ms", {"--latency", "1"}},
      {"Adapter16ms", {"--latency", "16"}},
  };
  std::vector<Cell> cells;
  for (const auto& [name, args] : deliveries)
    for (int delay : {1, 5, 10, 15, 20})
      cells.push_back({std::string(name) + "Answer" + std::to_string(delay) + "ms", args, delay});
  return cells;
}

std::vector<Cell> Network() {
  std::vector<Cell> cells;
  for (int each : {0, 15, 30, 60})
    cells.push_back({"Ser2net" + std::to_string(each) + "msEachWayAnswer5ms", {"--line", "real"}, 5, each});
  return cells;
}

Lines SplitLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The frames the host sent, status polls left out.
Lines NotPolls(const Lines& frames) {
  Lines other;
  std::copy_if(frames.begin(), frames.end(), std::back_inserter(other),
               [](const std::string& f) { return f != hostframe::kStatus; });
  return other;
}

// The client's run on one cell: connect, wait for Idling, a bill into the escrow, stacked.
struct CellRun {
  Lines out;      // standard output
  Lines trace;    // the client's trace, stamps left out
  Lines stamped;  // the same with its stamps
  Lines frames;   // what the device heard, in order
  int status = -1;
};

CellRun RunCell(const Cell& cell) {
  std::vector<std::string> args = cell.delivery;
  args.insert(args.end(), {"--delay", std::to_string(cell.delayMs)});
  SimProcess sim(args);
  std::unique_ptr<Ser2netProcess> server;
  std::unique_ptr<DelayRelay> relay;
  std::string port = sim.LinkPath();
  if (cell.networkMs >= 0) {
    // As docs/network.md has it: no batching, so each byte leaves as it comes off the line.
    server =
        std::make_unique<Ser2netProcess>(sim.DevicePath(), "telnet(rfc2217)", "19200n81", "chardelay: false");
    relay = std::make_unique<DelayRelay>(server->Port(), std::chrono::milliseconds(cell.networkMs));
    port = relay->Name();
  }
  const std::string trace = testing::TempDir() + "/real-line-" + std::to_string(getpid()) + ".trace";
  std::remove(trace.c_str());
  ChildProcess client({ZANBREL_CLI_PATH, "--port", port, "--trace", trace},
                      {ChildProcess::Input::Pipe, ChildProcess::Output::Files, false});
  client.Write(
      "expect Idling 20000\nexpect Escrow 20000\nstack1\nexpect Stacked 10000\nexpect Idling 10000\nquit\n");
  // The bill goes in once the client has seen the device idle.
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (client.Out().find(logline::kIdling) == std::string::npos && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(20ms);
  sim.Send("insert 2");
  CellRun run;
  run.status = client.Wait(60s);
  run.out = SplitLines(client.Out());
  for (const std::string& line : SplitLines([&] {
         std::ifstream in(trace);
         return std::string(std::istreambuf_iterator<char>(in), {});
       }())) {
    run.stamped.push_back(line);
    run.trace.push_back(line.size() > 24 ? line.substr(24) : line);
  }
  run.frames = sim.HostFrames();
  std::remove(trace.c_str());
  return run;
}

const Lines kExpected = {
    logline::kPowerUp,
    logline::kAck,
    logline::For(0x88),
    logline::For(0x89),
    logline::kCurrencyAssign,
    "# Boot: B102",
    "# Program: ZNB-8(RUB)-SIM V1.23 ID003 2024-01-15",
    "# Channel 01 - 10",
    "# Channel 02 - 20",
    "# Channel 03 - 50",
    "# Channel 04 - 100",
    "# Channel 05 - 200",
    "# Channel 06 - 500",
    "# Channel 07 - 1000",
    "# Channel 08 - 2000",
    logline::For(0x1B),
    logline::kIdling,
    logline::kAccepting,
    logline::Escrow(2),
    logline::kAck,
    logline::kStacking,
    logline::kVendValid,
    logline::kStacked,
    logline::kIdling,
};

class RealLine : public testing::TestWithParam<Cell> {};

TEST_P(RealLine, TheConnectAndABillsRoadAreExact) {
  const CellRun run = RunCell(GetParam());
  EXPECT_EQ(run.status, 0);
  std::string trace;
  for (const std::string& line : run.stamped) trace += line.substr(0, 120) + "\n";
  EXPECT_EQ(run.out, kExpected) << "the client's trace:\n" << trace;
  // One acknowledgement, the Vend valid's: none for a status the device never sent.
  Lines expected = hostframe::kConnect;
  expected.insert(expected.end(), {hostframe::kStack1, hostframe::kAck});
  EXPECT_EQ(NotPolls(run.frames), expected);
  // Nothing was read that is not the head of a frame.
  for (const std::string& line : run.trace)
    EXPECT_EQ(line.rfind("NOT A FRAME", 0), std::string::npos) << line;
  // Through the network the trace says the round trip the open measured, before the first frame: both
  // ways of the relay and more; a local port has none.
  const auto roundTrip = std::find_if(run.trace.begin(), run.trace.end(), [](const std::string& line) {
    return line.rfind("ROUND TRIP ", 0) == 0;
  });
  if (GetParam().networkMs < 0) {
    EXPECT_EQ(roundTrip, run.trace.end());
  } else {
    ASSERT_NE(roundTrip, run.trace.end());
    EXPECT_GE(std::stoi(roundTrip->substr(11)), 2 * GetParam().networkMs) << *roundTrip;
    EXPECT_EQ(roundTrip - run.trace.begin(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Local, RealLine, testing::ValuesIn(Grid()), CellName);
INSTANTIATE_TEST_SUITE_P(Network, RealLine, testing::ValuesIn(Network()), CellName);

// A device that answers 80 ms after the request: its first byte comes after the pause, so the read is
// empty and nothing is waited for; the answer stays in the port for the next receive, as it always
// has. The version is read by the boot version's receive, which marks the read as waited for.
TEST(RealLineBeyondTheBound, AnAnswerLaterThanThePauseIsReadByTheNextReceive) {
  const CellRun run = RunCell({"Beyond", {"--line", "real"}, 80});
  const auto after = [&](const std::string& sent) {
    const auto at = std::find(run.trace.begin(), run.trace.end(), "TX " + sent);
    for (auto i = at; i != run.trace.end(); ++i)
      if (i->rfind("RX ", 0) == 0) return i->substr(3);
    return std::string();
  };
  EXPECT_EQ(after(hostframe::kBootVersion).rfind("FC 2E 88 ", 0), 0u) << after(hostframe::kBootVersion);
  EXPECT_EQ(after(hostframe::kCurrencyAssign).rfind("FC 09 89 ", 0), 0u);
  EXPECT_NE(std::find(run.out.begin(), run.out.end(), "# Boot: ZNB-"), run.out.end());
}

}  // namespace

// A network server that stops reading (its socket takes the bytes, the server never reads them) or
// stops answering, in the middle of a connect: the client never blocks, finishes the connect with
// what came, says once that the server takes nothing (its `# Server:` line, and the window's message
// box), holds its requests back instead of queueing them, and ends on `quit` at once.
TEST(RealLineServer, AServerThatStopsMidConnectBlocksNothingAndIsSaidOnce) {
  for (const bool answering : {false, true}) {
    SCOPED_TRACE(answering ? "stops answering" : "stops reading");
    SimProcess sim({"--line", "real"});
    Ser2netProcess server(sim.DevicePath());
    DelayRelay relay(server.Port(), 0ms);
    ChildProcess client({ZANBREL_CLI_PATH, "--port", relay.Name()},
                        {ChildProcess::Input::Pipe, ChildProcess::Output::Files, false});
    const auto until = [&client](const std::string& text, std::chrono::milliseconds limit) {
      const auto end = std::chrono::steady_clock::now() + limit;
      while (client.Out().find(text) == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
      return client.Out().find(text) != std::string::npos;
    };
    ASSERT_TRUE(until(logline::kPowerUp, 10s)) << client.Out();
    if (answering)
      relay.StopAnswering(true);
    else
      relay.StopReading(true);
    // The connect goes on with empty reads and ends; the held-back requests are said once.
    EXPECT_TRUE(until("# Channel 08", 10s)) << client.Out();
    EXPECT_TRUE(until("# Server: the server takes nothing", 5s)) << client.Out();
    std::this_thread::sleep_for(1500ms);
    const auto asked = std::chrono::steady_clock::now();
    client.Write("quit\n");
    EXPECT_EQ(client.Wait(10s), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
    const std::string out = client.Out();
    EXPECT_EQ(out.find("# Server: the server takes nothing"),
              out.rfind("# Server: the server takes nothing"));
    // The window's message box, which the client writes on standard error, once too.
    const std::string said = "Сервер не принимает запросы!!!\n" + relay.Name() + ": the server takes nothing";
    EXPECT_NE(client.Err().find(said), std::string::npos) << client.Err();
    EXPECT_EQ(client.Err().find(said), client.Err().rfind(said)) << client.Err();
  }
}

// ser2net frozen under a bill in escrow: the operator's Stack1 during the freeze is held back and
// never reaches the device when the server takes requests again (only the polls of the first second,
// before the freeze was seen, do); the client says both, once each.
TEST(RealLineServer, ACommandDuringAFreezeNeverReachesTheDeviceLate) {
  SimProcess sim({"--line", "real"});
  Ser2netProcess server(sim.DevicePath());
  DelayRelay relay(server.Port(), 0ms);
  ChildProcess client({ZANBREL_CLI_PATH, "--port", relay.Name()},
                      {ChildProcess::Input::Pipe, ChildProcess::Output::Files, false});
  client.Write("expect Idling 20000\nexpect Escrow 20000\n");
  const auto until = [&client](const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (client.Out().find(text) == std::string::npos && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(10ms);
    return client.Out().find(text) != std::string::npos;
  };
  ASSERT_TRUE(until(logline::kIdling));
  sim.Send("insert 2");
  ASSERT_TRUE(until(logline::Escrow(2)));
  relay.StopReading(true);
  ASSERT_TRUE(until("# Server: the server takes nothing"));
  client.Write("stack1\nsleep 500\n");
  std::this_thread::sleep_for(1s);
  relay.StopReading(false);
  ASSERT_TRUE(until("# Server: takes requests again"));
  client.Write("sleep 1000\nquit\n");
  EXPECT_EQ(client.Wait(10s), 0) << client.Out() << client.Err();
  const Lines frames = sim.HostFrames();
  EXPECT_EQ(std::count(frames.begin(), frames.end(), hostframe::kStack1), 0);
  EXPECT_GT(std::count(frames.begin(), frames.end(), hostframe::kStatus), 0);
  // Still in escrow: the polls after the freeze found it there and logged nothing new.
  EXPECT_EQ(client.Out().find(logline::kStacking), std::string::npos);
}
