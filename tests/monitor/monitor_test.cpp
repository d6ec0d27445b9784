// zanbrel-monitor on a tapped line: zanbrel-cli runs a rig script as the host, id003-sim is the device,
// and the test kit's tap (tap.h) copies each direction to one of the monitor's two ports. One session
// (noise from the device, a damaged frame on the host's line, a bill's road with its Vend valid and
// acknowledgement) is run once for the suite; each test reads it against the simulator's own trace,
// the oracle of what went over the line. The capture is read back by tshark with the dissector.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "host_frames.h"
#include "log_lines.h"
#include "sim_process.h"
#include "tap.h"
#include "wire.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

Lines SplitLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string Folder() {
  char name[] = "/tmp/zanbrel-monitor-XXXXXX";
  if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
  return name;
}

// One line of the monitor's output: "YYYY-MM-DD HH:MM:SS.mmm host   FC 05 11 27 56  StatusRequest".
struct Shown {
  std::string direction;  // "host", "device", or "#" for a note
  std::string hex;
  std::string rest;  // the meaning or the mark, and the answer time
};

Shown Parse(const std::string& line) {
  Shown shown;
  std::istringstream in(line.substr(std::min<std::size_t>(24, line.size())));
  in >> shown.direction;
  if (shown.direction == "#") return shown;
  std::string word;
  while (in >> word && word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
         std::isxdigit(static_cast<unsigned char>(word[1])))
    shown.hex += (shown.hex.empty() ? "" : " ") + word;
  std::getline(in, shown.rest);
  shown.rest = word + shown.rest;
  return shown;
}

std::vector<Shown> Pieces(const Lines& lines) {
  std::vector<Shown> pieces;
  for (const std::string& line : lines) {
    Shown shown = Parse(line);
    if (shown.direction != "#") pieces.push_back(shown);
  }
  return pieces;
}

bool Sound(const Shown& shown) { return shown.rest.rfind('[', 0) != 0; }

// Waits for a line of a child's output that holds `text`; every line read goes into `seen`.
bool WaitFor(ChildProcess& child, const std::string& text, Lines& seen,
             std::chrono::milliseconds limit = 15s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto line = child.ReadLine(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    if (!line) return false;
    seen.push_back(*line);
    if (line->find(text) != std::string::npos) return true;
  }
  return false;
}

const std::string kDamagedPoll = "FC 05 11 27 57";

class MonitorSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = Folder();
    // The device answers 10 ms after a request (twice the simulator's usual), so that a loaded
    // machine's scheduling does not swap a request and its answer; the version's 46 bytes still end
    // within the host's 65 ms.
    sim_ = std::make_unique<SimProcess>(std::vector<std::string>{"--seed", "7", "--delay", "10"});
    ASSERT_FALSE(sim_->DevicePath().empty());
    tap_ = std::make_unique<Tap>(folder_, sim_->LinkPath());
    ChildProcess monitor({ZANBREL_MONITOR_PATH, "--host", tap_->TapPort(Tap::Side::Host), "--device",
                          tap_->TapPort(Tap::Side::Device), "--log", folder_ + "/monitor.log", "--pcap",
                          folder_ + "/session.pcapng"},
                         {ChildProcess::Input::Empty, ChildProcess::Output::Pipe, false});
    Lines seen;
    ASSERT_TRUE(WaitFor(monitor, "# device:", seen));

    ChildProcess client({ZANBREL_CLI_PATH, "--port", tap_->HostPort()},
                        {ChildProcess::Input::Pipe, ChildProcess::Output::Pipe, false});
    Lines said;
    ASSERT_TRUE(WaitFor(client, logline::kIdling, said));
    // Noise from the device, then a damaged frame on the host's line, between two polls.
    ASSERT_TRUE(sim_->Send("garbage 6"));
    tap_->InjectFromHost(wire::Unhex(kDamagedPoll));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(sim_->Send("insert 2"));
    client.Write("expect Escrow 10000\nstack1\nexpect Stacked 10000\nsleep 400\nquit\n");
    ASSERT_EQ(client.Wait(30s), 0) << client.ReadToEnd(1s);
    std::this_thread::sleep_for(300ms);
    monitor.Signal(SIGINT);
    output_ = SplitLines(monitor.ReadToEnd(10s));
    output_.insert(output_.begin(), seen.begin(), seen.end());
    status_ = monitor.Wait(10s);
    trace_ = sim_->Trace();
  }

  static void TearDownTestSuite() {
    tap_.reset();
    sim_.reset();
    std::system(("rm -rf " + folder_).c_str());
  }

  static inline std::string folder_;
  static inline std::unique_ptr<SimProcess> sim_;
  static inline std::unique_ptr<Tap> tap_;
  static inline Lines output_;
  static inline int status_ = -1;
  static inline std::vector<TraceLine> trace_;
};

TEST_F(MonitorSession, EndsOnSigintWith130AndNeverWroteToItsPorts) {
  EXPECT_EQ(status_, 130);
  EXPECT_EQ(tap_->MonitorWrote(), 0u);
  EXPECT_GT(tap_->Relayed(Tap::Side::Host), 0u);
  EXPECT_GT(tap_->Relayed(Tap::Side::Device), 0u);
}

TEST_F(MonitorSession, ShowsEverySoundFrameOnceInTheLinesOrderWithItsDirection) {
  // The simulator's trace: the host's frames as they came in, the device's as they went out.
  Lines expected;
  for (const TraceLine& line : trace_)
    if ((line.who == "host" || line.who == "dev") && line.kind.empty())
      expected.push_back((line.who == "host" ? "host " : "device ") + wire::Hex(line.bytes));
  Lines shown;
  for (const Shown& piece : Pieces(output_))
    if (Sound(piece)) shown.push_back(piece.direction + " " + piece.hex);
  ASSERT_GT(expected.size(), 20u);
  EXPECT_EQ(shown, expected);
}

TEST_F(MonitorSession, NamesTheHostsFramesAndGivesTheDevicesTheLogsLines) {
  const std::map<std::string, std::string> names = {
      {hostframe::kStatus, "StatusRequest"},
      {hostframe::kReset, "ResetFrame"},
      {hostframe::kVersion, "VersionRequest"},
      {hostframe::kBootVersion, "BootVersionRequest"},
      {hostframe::kCurrencyAssign, "CurrencyAssignRequest"},
      {hostframe::kInhibitOff, "InhibitOffFrame"},
      {hostframe::kStack1, "Stack1Frame"},
      {hostframe::kAck, "AckFrame"},
  };
  std::map<std::string, int> seen;
  bool answerTimed = false;
  for (const Shown& piece : Pieces(output_)) {
    if (!Sound(piece)) continue;
    if (piece.direction == "host") {
      ASSERT_TRUE(names.count(piece.hex)) << piece.hex;
      EXPECT_EQ(piece.rest, names.at(piece.hex));
      ++seen[piece.rest];
      continue;
    }
    const wire::Bytes frame = wire::Unhex(piece.hex);
    const std::string line = logline::For(frame[2], frame.size() > 5 ? frame[3] : logline::kAny);
    if (line.empty()) {
      EXPECT_EQ(piece.rest.rfind("status ", 0), 0u) << piece.hex;  // a status the log has no line for
    } else {
      EXPECT_EQ(piece.rest.substr(0, line.size()), line) << piece.hex;
    }
    ++seen[line];
    if (piece.rest.find("ms after the request)") != std::string::npos) answerTimed = true;
  }
  EXPECT_TRUE(answerTimed);
  // The bill's road, with the Vend valid the host acknowledged.
  for (const std::string& line :
       {logline::Escrow(2), logline::kStacking, logline::kVendValid, logline::kStacked, logline::kIdling})
    EXPECT_GT(seen[line], 0) << line;
  EXPECT_GT(seen["Stack1Frame"], 0);
  EXPECT_GT(seen["AckFrame"], 0);
}

TEST_F(MonitorSession, MarksTheDamagedFrameAndTheNoiseAndLosesNoByte) {
  const std::vector<Shown> pieces = Pieces(output_);
  int damaged = 0;
  for (const Shown& piece : pieces)
    if (piece.direction == "host" && piece.hex == kDamagedPoll) {
      ++damaged;
      EXPECT_EQ(piece.rest.rfind("[bad check bytes", 0), 0u) << piece.rest;
    }
  EXPECT_EQ(damaged, 1);
  // Each direction's bytes, piece after piece, are the bytes the simulator traced, in order.
  std::string host, device, tracedHost, tracedDevice;
  for (const Shown& piece : pieces) (piece.direction == "host" ? host : device) += piece.hex + " ";
  for (const TraceLine& line : trace_) {
    if (line.who == "host") tracedHost += wire::Hex(line.bytes) + " ";
    if (line.who == "dev") tracedDevice += wire::Hex(line.bytes) + " ";
  }
  EXPECT_EQ(host, tracedHost);
  EXPECT_EQ(device, tracedDevice);
  bool garbage = false;
  for (const TraceLine& line : trace_) garbage |= line.who == "dev" && line.kind == "garbage";
  EXPECT_TRUE(garbage);
  int marked = 0;
  for (const Shown& piece : pieces) marked += piece.direction == "device" && !Sound(piece);
  EXPECT_GT(marked, 0);
}

TEST_F(MonitorSession, TheLogHoldsTheLinesPrinted) {
  Lines printed;
  for (const std::string& line : output_)
    if (Parse(line).direction != "#") printed.push_back(line);
  Lines logged;
  for (const std::string& line : SplitLines(ReadFile(folder_ + "/monitor.log")))
    if (Parse(line).direction != "#") logged.push_back(line);
  EXPECT_EQ(logged, printed);
}

// tshark with the dissector: one packet a piece, the direction in the flags, the names and texts, and
// the check bytes' verdicts.
TEST_F(MonitorSession, TsharkReadsTheCaptureWithTheDissector) {
  if (std::string(ZANBREL_TSHARK).empty()) GTEST_SKIP() << "built with ZANBREL_TSHARK_TESTS off";
  const std::string out = folder_ + "/tshark.txt";
  const std::string command =
      std::string(ZANBREL_TSHARK) + " -n -r " + folder_ +
      "/session.pcapng -X lua_script:" + ZANBREL_DISSECTOR +
      " -T fields -E separator=/t -e frame.p2p_dir -e id003.check_ok -e _ws.col.Info > " + out +
      " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Lines packets = SplitLines(ReadFile(out));
  const std::vector<Shown> pieces = Pieces(output_);
  ASSERT_EQ(packets.size(), pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(pieces[i].direction + " " + pieces[i].hex);
    std::istringstream fields(packets[i]);
    std::string direction, checkOk, info;
    std::getline(fields, direction, '\t');
    std::getline(fields, checkOk, '\t');
    std::getline(fields, info);
    EXPECT_EQ(direction, pieces[i].direction == "host" ? "0" : "1");
    if (Sound(pieces[i])) {
      EXPECT_EQ(checkOk, "1");
      EXPECT_EQ(pieces[i].rest.substr(0, info.size()), info);
      EXPECT_FALSE(info.empty());
    } else if (pieces[i].rest.rfind("[bad check bytes", 0) == 0) {
      EXPECT_EQ(checkOk, "0");
      EXPECT_EQ(info, "[bad check bytes]");
    } else {
      EXPECT_EQ(info, pieces[i].rest);  // [cut], [junk]
    }
  }
}

// The same capture made from zanbrel-cli's own trace: the frames the tool itself sent and read.
TEST(MonitorFromTrace, ATraceBecomesTheSameFramesAndACapture) {
  const std::string folder = Folder();
  SimProcess sim;
  ASSERT_FALSE(sim.DevicePath().empty());
  ChildProcess client({ZANBREL_CLI_PATH, "--port", sim.LinkPath(), "--trace", folder + "/cli.trace"},
                      {ChildProcess::Input::Pipe, ChildProcess::Output::Pipe, false});
  client.Write("expect Idling 10000\nquit\n");
  ASSERT_EQ(client.Wait(20s), 0);
  ChildProcess monitor(
      {ZANBREL_MONITOR_PATH, "--from-trace", folder + "/cli.trace", "--pcap", folder + "/cli.pcapng"},
      {ChildProcess::Input::Empty, ChildProcess::Output::Pipe, false});
  const std::vector<Shown> pieces = Pieces(SplitLines(monitor.ReadToEnd(10s)));
  EXPECT_EQ(monitor.Wait(5s), 0);
  Lines shown, expected;
  for (const Shown& piece : pieces)
    if (piece.direction == "host") shown.push_back(piece.hex);
  for (const std::string& frame : sim.HostFrames()) expected.push_back(frame);
  EXPECT_EQ(shown, expected);
  int idling = 0;
  for (const Shown& piece : pieces) idling += piece.direction == "device" && piece.rest == logline::kIdling;
  EXPECT_GT(idling, 0);
  if (std::string(ZANBREL_TSHARK).empty()) GTEST_SKIP() << "built with ZANBREL_TSHARK_TESTS off";
  const std::string command = std::string(ZANBREL_TSHARK) + " -n -r " + folder +
                              "/cli.pcapng -X lua_script:" + ZANBREL_DISSECTOR +
                              " -T fields -e _ws.col.Info > " + folder + "/info.txt 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(SplitLines(ReadFile(folder + "/info.txt")).size(), pieces.size());
  std::system(("rm -rf " + folder).c_str());
}

// A monitored port pulled out and plugged back: with --reconnect the monitor says so and goes on; without
// it, it ends with 3.
TEST(MonitorPort, PulledAndPluggedBack) {
  const std::string folder = Folder();
  SimProcess sim;
  ASSERT_FALSE(sim.DevicePath().empty());
  Tap tap(folder, sim.LinkPath());
  ChildProcess monitor({ZANBREL_MONITOR_PATH, "--host", tap.TapPort(Tap::Side::Host), "--device",
                        tap.TapPort(Tap::Side::Device), "--reconnect"},
                       {ChildProcess::Input::Empty, ChildProcess::Output::Pipe, false});
  ChildProcess plain({ZANBREL_MONITOR_PATH, "--host", folder + "/tap-host.plain"},
                     {ChildProcess::Input::Empty, ChildProcess::Output::Pipe, false});
  EXPECT_EQ(plain.Wait(5s), 2);  // no such port: it cannot start
  Lines seen;
  ASSERT_TRUE(WaitFor(monitor, "# device:", seen));
  ChildProcess client({ZANBREL_CLI_PATH, "--port", tap.HostPort()},
                      {ChildProcess::Input::Pipe, ChildProcess::Output::Pipe, false});
  ASSERT_TRUE(WaitFor(monitor, "device FC 05 11 27 56", seen));
  tap.Pull(Tap::Side::Device);
  ASSERT_TRUE(WaitFor(monitor, "# device: port lost:", seen));
  // The host's side goes on being heard while the device's is out.
  ASSERT_TRUE(WaitFor(monitor, "host   " + hostframe::kStatus, seen));
  tap.Plug(Tap::Side::Device);
  ASSERT_TRUE(WaitFor(monitor, "# device: port back", seen));
  ASSERT_TRUE(WaitFor(monitor, "device " + hostframe::kStatus, seen));  // Idling again
  monitor.Signal(SIGTERM);
  EXPECT_EQ(monitor.Wait(10s), 143);

  ChildProcess ends({ZANBREL_MONITOR_PATH, "--host", tap.TapPort(Tap::Side::Host)},
                    {ChildProcess::Input::Empty, ChildProcess::Output::Pipe, false});
  ASSERT_TRUE(WaitFor(ends, "host   " + hostframe::kStatus, seen));
  tap.Pull(Tap::Side::Host);
  ASSERT_TRUE(WaitFor(ends, "# host: port lost:", seen));
  EXPECT_EQ(ends.Wait(5s), 3);
  EXPECT_EQ(tap.MonitorWrote(), 0u);
  client.CloseInput();
  client.Wait(10s);
  std::system(("rm -rf " + folder).c_str());
}

}  // namespace
