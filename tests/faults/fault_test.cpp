// Fault tests: the window's logic (TMain, without a display) against id003-sim misbehaving the way
// broken devices and cables do. Each test asserts what the operator would see: the log, the labels,
// the message boxes, the buttons; and that the tool stays responsive between exchanges.
//
// Polling is driven as the timer drives it: one Timer1 tick every 200 ms. Nothing here asserts a tight
// timing. The bounds are generous outcomes: a tick returns within seconds (no hang), the process uses
// well under a fifth of one core while the device is gone (no busy loop), descriptors and memory do
// not grow. ZANBREL_FAULT_SECONDS sets how long the noise and flood run (15 s by default;
// docs/reliability.md shows it run for a minute).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "decode/decoder.h"
#include "host_frames.h"
#include "log_lines.h"
#include "main_window.h"
#include "pacer.h"
#include "platform/comm/port_names.h"
#include "process_stats.h"
#include "pty_pair.h"
#include "sim_process.h"
#include "ui/MUnit.h"

namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;
using logline::kAck;
using logline::kIdling;
using logline::kStacked;
using logline::kVendValid;
using process::CpuSeconds;
using process::OpenDescriptors;
using process::ResidentBytes;

const std::string kEscrow2 = logline::Escrow(2);
const std::string& kAckFrame = hostframe::kAck;
const std::string& kStatusFrame = hostframe::kStatus;

// No tick may take longer than this: a receive pauses 65 ms, an acknowledgement chain six of them.
constexpr auto kTickBound = 5s;

int FaultSeconds() {
  const char* text = std::getenv("ZANBREL_FAULT_SECONDS");
  const int seconds = text != nullptr ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : 15;
}

const std::set<std::string>& TableLines() {
  static const std::set<std::string> lines = [] {
    std::set<std::string> all;
    for (const logline::Expected& e : logline::kAll) all.insert(e.line);
    return all;
  }();
  return lines;
}

class Faults : public MainWindowTest {
 protected:
  void ConnectIdle() {
    Main->ConButton->Click();
    ASSERT_TRUE(Main->Connected);
    ASSERT_TRUE(Application->UnshownMessages.empty());
    ASSERT_TRUE(pacer.UntilLast(kIdling));
  }
  void ExpectOnlyTableLines() const {
    for (const std::string& line : Log())
      EXPECT_EQ(TableLines().count(line), 1u) << "not a table line: " << line;
  }
  std::size_t Count(const Lines& lines, const std::string& what) const {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), what));
  }
  std::size_t LongestRun(const Lines& lines, const std::string& what) const {
    std::size_t longest = 0, run = 0;
    for (const std::string& line : lines) {
      run = line == what ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    return longest;
  }

  SimProcess sim{{"--seed", "5", "--software", "SIM-8 V2.10 RUB", "--boot", "B042"}};
  ScopedEnv com1{"ZANBREL_COM1", sim.LinkPath()};
  ScopedEnv com2{"ZANBREL_COM2", "/nonexistent/com2"};
  // Polling as the timer drives it; a tick that does not come back would hang the window.
  Pacer pacer{kTickBound};
};

TEST_F(Faults, ACablePulledWhilePollingDisconnectsSaysWhyAndConnectsAgainOnceItIsBack) {
  const std::size_t descriptorsBefore = OpenDescriptors();
  ConnectIdle();
  const Lines before = Log();
  std::vector<std::string> lost;
  const base::Subscription heard = Main->ListenToPortLost(
      [&lost](const std::string& port, const std::string& reason) { lost.push_back(port + ": " + reason); });
  std::size_t sentAfterLoss = 0;
  const base::Subscription tap =
      devlink::TapLine([&](devlink::Direction direction, const Byte*, std::size_t) {
        if (direction == devlink::Direction::Sent && !lost.empty()) ++sentAfterLoss;
      });

  sim.Send("unplug");
  // The next poll fails at the port: the window disconnects by itself, as Disconnect does.
  EXPECT_TRUE(pacer.Until([] { return !Main->Connected; }, 2));
  EXPECT_FALSE(Main->Timer1->Enabled());
  EXPECT_EQ(Main->ConButton->Caption(), "Connect");
  EXPECT_TRUE(Main->ComboBox1->Enabled());
  const std::string reason = comm::DescribeError(ERROR_GEN_FAILURE);
  EXPECT_EQ(lost, (Lines{"COM1: " + reason}));
  ASSERT_EQ(Application->UnshownMessages.size(), 1u);
  EXPECT_EQ(Application->UnshownMessages[0].text, "Порт потерян!!!\n" + sim.LinkPath() + ": " + reason);
  EXPECT_EQ(Log(), before);  // the log keeps what it had
  pacer.For(1s);             // no more polls, no more messages
  EXPECT_EQ(sentAfterLoss, 0u);
  EXPECT_EQ(Application->UnshownMessages.size(), 1u);
  EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
  Application->UnshownMessages.clear();

  // Connect on the device that came back: a bill's road as before.
  sim.Send("replug");
  const std::size_t framesBefore = sim.HostFrames().size();
  Main->ConButton->Click();
  EXPECT_TRUE(Main->Connected);
  EXPECT_TRUE(Application->UnshownMessages.empty());
  EXPECT_EQ(Main->Label5->Caption().rfind("SIM-8 V2.10 RUB", 0), 0u) << Main->Label5->Caption();
  EXPECT_EQ(Main->Label4->Caption(), "B042");
  EXPECT_EQ(Count(Log(), logline::kCurrencyAssign), 1u);
  EXPECT_GE(sim.HostFrames().size(), framesBefore + 6);
  ASSERT_TRUE(pacer.UntilNew(kIdling));  // the reset's initialisation is over
  sim.Send("insert 2");
  EXPECT_TRUE(pacer.UntilLast(kEscrow2));
  EXPECT_EQ(lost.size(), 1u);
}

TEST_F(Faults, NoiseAndAFloodAtFullLineRateLogOnlyTableLinesAndPollingGoesOn) {
  ConnectIdle();
  const long residentBefore = ResidentBytes();
  const std::size_t pollsBefore = Count(sim.HostFrames(), kStatusFrame);

  sim.Send("noise on");
  sim.Send("flood on");
  const int seconds = FaultSeconds();
  const auto start = Clock::now();
  pacer.For(std::chrono::seconds(seconds / 2));
  const long residentHalfway = ResidentBytes();
  const std::size_t linesHalfway = Log().size();
  pacer.For(std::chrono::seconds(seconds - seconds / 2));
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  // Read before the test parses the simulator's trace of the flood, whose memory is the test's own
  // and stays resident once freed (all the more under AddressSanitizer, which holds freed blocks back).
  const long residentEnd = ResidentBytes();
  sim.Send("flood off");
  sim.Send("noise off");

  // The flood's bytes are read as answers: whatever lines their bytes 2 and 3 select, and only those.
  ExpectOnlyTableLines();
  EXPECT_TRUE(Application->UnshownMessages.empty());
  // Polling went on all the time: the device heard a status request for most ticks.
  const std::size_t polls = Count(sim.HostFrames(), kStatusFrame) - pollsBefore;
  EXPECT_GE(static_cast<double>(polls), 0.5 * wall / 0.2) << polls << " polls in " << wall << " s";
  // Memory: what the log holds, and nothing that grows with the time the flood lasts.
  std::size_t logBytes = 0;
  for (std::size_t i = linesHalfway; i < Log().size(); ++i) logBytes += Log()[i].size() + 64;
  EXPECT_LT(residentEnd - residentHalfway, static_cast<long>(logBytes) + 4 * 1024 * 1024);
  EXPECT_LT(residentEnd - residentBefore, 64L * 1024 * 1024);
  std::printf(
      "[ figures ] %d s of noise and flood: %zu polls, %zu log lines, longest tick %lld ms, RSS %+ld KiB\n",
      seconds, polls, Log().size(), pacer.LongestMs(), (residentEnd - residentBefore) / 1024);

  // Once the line is clean again the log follows the device as before.
  ASSERT_TRUE(pacer.UntilLast(kIdling));
  sim.Send("insert 2");
  ASSERT_TRUE(pacer.UntilLast(kEscrow2));
  Main->AcceptButton1->Click();
  ASSERT_TRUE(pacer.UntilLast(kIdling));
  EXPECT_GE(Count(Log(), kStacked), 1u);
}

TEST_F(Faults, AnAcknowledgementLoopIsCutAtTheNestingBoundAndPollingResumes) {
  ConnectIdle();
  sim.Send("ack-loop on");
  sim.Send("insert 2");
  ASSERT_TRUE(pacer.UntilLast(kEscrow2));
  Main->AcceptButton1->Click();
  ASSERT_TRUE(pacer.UntilLast(kVendValid));
  // The device answered every acknowledgement with Vend valid again; the tick that met it came back
  // after at most kMaxAckNesting acknowledgements in a row, each Vend valid logged by the run that read it.
  const Lines frames = sim.HostFrames();
  const std::size_t chain = LongestRun(frames, kAckFrame);
  EXPECT_GE(chain, 1u);
  EXPECT_LE(chain, static_cast<std::size_t>(decode::kMaxAckNesting));
  EXPECT_EQ(Count(Log(), kVendValid), Count(frames, kAckFrame) + 1);
  EXPECT_LT(pacer.Longest(), kTickBound);
  std::printf("[ figures ] acknowledgement loop: %zu acknowledgements in a row, longest tick %lld ms\n",
              chain, pacer.LongestMs());

  // Polling goes on: an unchanged Vend valid is neither logged nor acknowledged again.
  const std::size_t polls = Count(frames, kStatusFrame);
  pacer.For(2s);
  EXPECT_GT(Count(sim.HostFrames(), kStatusFrame), polls + 3);
  EXPECT_EQ(Count(sim.HostFrames(), kAckFrame), Count(frames, kAckFrame));
  sim.Send("ack-loop off");
  sim.Send("clear");
  EXPECT_TRUE(pacer.UntilLast(kIdling));
  ExpectOnlyTableLines();
}

TEST_F(Faults, ASplitAnswersTailIsReadByTheNextReceive) {
  ConnectIdle();
  sim.Send("split on");
  pacer.Tick();
  // The first half of the answer came within the pause (or nothing yet, on a slow machine); the tail,
  // which leaves the device 100 ms later, cannot have been there.
  const Byte first = Main->ExchangeBuffer[0];
  EXPECT_TRUE(first == 0xFC || first == 0x00) << int(first);
  EXPECT_EQ(Main->ExchangeBuffer[2], 0x00);
  std::this_thread::sleep_for(400ms);
  pacer.Tick();
  // The next receive starts with the tail of the answer to the poll before: 11 27 56 of an idling status.
  const Byte expected[] = {0x11, 0x27, 0x56};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), Main->ExchangeBuffer))
      << std::hex << int(Main->ExchangeBuffer[0]) << " " << int(Main->ExchangeBuffer[1]) << " "
      << int(Main->ExchangeBuffer[2]);
  ExpectOnlyTableLines();
  sim.Send("split off");
  EXPECT_TRUE(pacer.UntilLast(kIdling));
}

TEST_F(Faults, ALateAnswerIsReadByTheNextReceive) {
  ConnectIdle();
  sim.Send("late 150");
  sim.Send("state 1A");  // Inhibit: a change the log must show, one poll late
  pacer.Tick();
  // The pause is 65 ms; the answer leaves the device only 150 ms after the request.
  EXPECT_EQ(Main->ExchangeBuffer[0], 0x00);
  EXPECT_EQ(Log().back(), kIdling);
  std::this_thread::sleep_for(400ms);
  pacer.Tick();
  EXPECT_EQ(Main->ExchangeBuffer[0], 0xFC);
  EXPECT_EQ(Main->ExchangeBuffer[2], 0x1A);
  EXPECT_EQ(Log().back(), logline::kInhibit);
  sim.Send("late 5");
  sim.Send("clear");
  EXPECT_TRUE(pacer.UntilLast(kIdling));
}

TEST_F(Faults, ASilentDeviceStillLetsTheConnectCompleteAndLogsNothing) {
  sim.Send("silent on");
  Main->ConButton->Click();
  EXPECT_TRUE(Main->Connected);
  EXPECT_EQ(Main->ConButton->Caption(), "Disconnect");
  EXPECT_TRUE(Application->UnshownMessages.empty());
  EXPECT_EQ(Main->Label4->Caption(), "");
  EXPECT_EQ(Main->Label5->Caption(), "€o_");  // positions 3 to 5 of the version request, still in the buffer
  EXPECT_EQ(Main->ListBox1->Items.Lines(),
            (Lines{"01 - ?", "02 - ?", "03 - ?", "04 - ?", "05 - ?", "06 - ?", "07 - ?", "08 - ?"}));
  const double cpuStart = CpuSeconds();
  const auto wallStart = Clock::now();
  pacer.For(3s);
  const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
  const double cpu = CpuSeconds() - cpuStart;
  EXPECT_LT(cpu, 0.20 * wall);
  std::printf("[ figures ] silent device: %.3f s CPU over %.1f s of polling (%.1f%% of one core)\n", cpu,
              wall, 100 * cpu / wall);
  EXPECT_TRUE(Log().empty());
  EXPECT_GE(Count(sim.HostFrames(), kStatusFrame), 1u + 5u);  // the polls went out all the same
  // A silent device is no lost port: still connected, still polled.
  EXPECT_TRUE(Main->Connected);
  EXPECT_TRUE(Main->Timer1->Enabled());
  Main->ConButton->Click();
  EXPECT_FALSE(Main->Connected);
}

TEST_F(Faults, ADeviceThatFallsSilentAndComesBackIsLoggedAgain) {
  ConnectIdle();
  const Lines before = Log();
  sim.Send("silent on");
  pacer.For(2s);
  EXPECT_EQ(Log(), before);  // an empty read adds no line
  sim.Send("silent off");
  // The empty reads became the previous answer, so the same idling status counts as changed.
  ASSERT_TRUE(pacer.UntilNew(kIdling));
  EXPECT_EQ(Log().size(), before.size() + 1);
  sim.Send("insert 2");
  EXPECT_TRUE(pacer.UntilLast(kEscrow2));
}

TEST_F(Faults, ASecondProgramIsRefusedThePortInUseAndTheFirstGoesOn) {
  ConnectIdle();
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The second program: a window of its own that presses Connect on the same port.
    close(result[0]);
    Application->UnshownMessages.clear();
    TMain* second = nullptr;
    Application->CreateForm(second);
    Main = second;
    second->ConButton->Click();
    std::string said = second->Connected ? "connected" : "";
    for (const TMessageBoxRequest& m : Application->UnshownMessages) said += m.text;
    (void)!write(result[1], said.data(), said.size());
    _exit(0);
  }
  close(result[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(result[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The holders named by process id: this test's process, and the simulator on the device side (a
  // service that takes adapters, should one run here, would follow).
  std::map<pid_t, std::string> holders = {{getpid(), "fault_test"}, {sim.Pid(), "id003-sim"}};
  std::string named;
  for (const auto& [pid, program] : holders)
    named += (named.empty() ? "" : ", ") + program + " (pid " + std::to_string(pid) + ")";
  EXPECT_EQ(said.substr(0, said.find(';')),
            "Ошибка подключения!!!\n" + sim.LinkPath() + ": in use by another program: " + named);

  // The first window was not disturbed: it still talks to the device.
  sim.Send("insert 2");
  ASSERT_TRUE(pacer.UntilLast(kEscrow2));
  Main->AcceptButton1->Click();
  EXPECT_TRUE(pacer.UntilLast(kIdling));
  EXPECT_EQ(Count(Log(), kStacked), 1u);
  EXPECT_EQ(Count(Log(), kAck), 2u);  // the reset's and the stack's
}

}  // namespace
