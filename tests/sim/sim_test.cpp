// id003-sim end to end: the real binary on its pseudo-terminal, a host on the device side, and the trace.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "host.h"
#include "sim_process.h"
#include "wire.h"

namespace {

using namespace wire;
using Clock = std::chrono::steady_clock;

// One step of a dialogue: "> command" for the operator; "11 : 12" for a host frame with body 11 and the
// device's answer with body 12 (bodies are the bytes between LNG and the check bytes); ": -" for no answer.
struct Exchanged {
  Bytes sent, answer;
};

std::vector<Exchanged> Play(SimProcess& sim, Host& host, const std::vector<std::string>& steps) {
  std::vector<Exchanged> done;
  for (const std::string& step : steps) {
    SCOPED_TRACE(step);
    if (step[0] == '>') {
      const std::string reply = sim.Command(step.substr(2));
      EXPECT_EQ(reply.substr(0, 3 + step.size() - 2), "ok " + step.substr(2));
      continue;
    }
    const auto colon = step.find(':');
    const Bytes frame = Frame(Unhex(step.substr(0, colon)));
    const std::string expected = step.substr(colon + 1);
    if (expected.find('-') != std::string::npos) {
      // No answer: the next answer that comes must be the next step's, so order shows the silence.
      host.Write(frame);
      done.push_back({frame, {}});
      continue;
    }
    const Bytes answer = host.Exchange(frame);
    EXPECT_EQ(Hex(answer), Hex(Frame(Unhex(expected))));
    done.push_back({frame, answer});
  }
  return done;
}

// The frames in the trace, in order, match what was exchanged; each answer went out after the host's
// frame was complete and the answer delay had passed.
void ExpectTraceShows(const SimProcess& sim, const std::vector<Exchanged>& done, double delayMs) {
  std::vector<TraceLine> frames;
  for (const TraceLine& line : sim.Trace())
    if (line.who != "#") frames.push_back(line);
  std::size_t at = 0;
  for (const Exchanged& e : done) {
    ASSERT_LT(at, frames.size());
    EXPECT_EQ(frames[at].who, "host");
    EXPECT_EQ(frames[at].kind, "");
    EXPECT_EQ(Hex(frames[at].bytes), Hex(e.sent));
    const double hostMs = frames[at++].ms;
    if (e.answer.empty()) continue;
    ASSERT_LT(at, frames.size());
    EXPECT_EQ(frames[at].who, "dev");
    EXPECT_EQ(Hex(frames[at].bytes), Hex(e.answer));
    EXPECT_GE(frames[at].ms, hostMs + delayMs - 0.5);
    ++at;
  }
  EXPECT_EQ(at, frames.size());
}

const std::vector<std::string> kToIdling = {"11 : 40", "40 : 50",       "11 : 1B", "11 : 1B",
                                            "11 : 1A", "C3 00 : C3 00", "11 : 11"};

TEST(PowerUp, ReportsPowerUpUntilResetThenInitializesAndFollowsTheInhibit) {
  SimProcess sim;
  ASSERT_FALSE(sim.DevicePath().empty());
  Host host(sim.DevicePath());
  ASSERT_TRUE(host.Ok());
  const auto done = Play(sim, host,
                         {"11 : 40", "11 : 40", "C3 00 : C3 00", "11 : 40", "40 : 50", "11 : 1B", "11 : 1B",
                          "11 : 1A", "C3 00 : C3 00", "11 : 11", "11 : 11", "C3 FF : C3 FF", "11 : 1A",
                          "C3 01 : C3 01", "11 : 1A", "C3 00 : C3 00", "11 : 11"});
  ExpectTraceShows(sim, done, 5);
  // The time stamps: milliseconds from the start with three decimals.
  std::ifstream trace(sim.TracePath());
  for (std::string line; std::getline(trace, line);) {
    const auto blank = line.find(' ');
    ASSERT_NE(blank, std::string::npos) << line;
    EXPECT_EQ(line.find('.'), blank - 4) << line;
  }
}

TEST(Identity, AnswersVersionBootVersionAndCurrencyAssign) {
  struct Case {
    std::vector<std::string> args;
    std::string version, boot;
    Bytes values;  // the third byte of each 4-byte currency entry
  };
  const Case cases[] = {
      {{},
       std::string("ZNB-8(RUB)-SIM V1.23 ID003 2024-01-15\0\0\0\0", 41),
       "B102",
       {1, 2, 5, 10, 20, 50, 100, 200}},
      {{"--software-hex", "41 26 42 40 00 43", "--boot", "X&&1", "--channel", "1=0", "--channel", "8=0xFF",
        "--channel", "4=FFh"},
       std::string("A&B@\0C", 6),
       "X&&1",
       {0, 2, 5, 255, 20, 50, 100, 255}},
  };
  for (const Case& c : cases) {
    SimProcess sim(c.args);
    Host host(sim.DevicePath());
    ASSERT_TRUE(host.Ok());
    const Bytes version = host.Exchange(Frame({0x88}));
    ASSERT_EQ(version.size(), 5 + c.version.size());
    EXPECT_EQ(version[1], version.size());
    EXPECT_EQ(version[2], 0x88);
    EXPECT_EQ(std::string(version.begin() + 3, version.end() - 2), c.version);
    const Bytes boot = host.Exchange(Frame({0x89}));
    ASSERT_EQ(boot.size(), 9u);
    EXPECT_EQ(std::string(boot.begin() + 3, boot.begin() + 7), c.boot);
    const Bytes currency = host.Exchange(Frame({0x8A}));
    ASSERT_EQ(currency.size(), 5u + 32u);
    EXPECT_EQ(currency[2], 0x8A);
    for (int k = 1; k <= 8; ++k) {
      EXPECT_EQ(currency[static_cast<std::size_t>(4 * k - 1)], 0x60 + k);         // escrow code first
      EXPECT_EQ(currency[static_cast<std::size_t>(1 + 4 * k)], c.values[k - 1]);  // offsets 5, 9, ..., 33
    }
    for (const Bytes& answer : {version, boot, currency}) {
      const Bytes body(answer.begin(), answer.end() - 2);
      EXPECT_EQ(answer[answer.size() - 2] | answer[answer.size() - 1] << 8, Kermit(body));
    }
  }
}

TEST(RoadOfABill, EachRoadAsThePollsSeeIt) {
  struct Case {
    const char* what;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"stack 1",
       {"> insert 2", "11 : 12", "11 : 12", "11 : 13 62", "11 : 13 62", "41 : 50", "11 : 14", "11 : 14",
        "11 : 15", "11 : 15", "11 : 15", "50 : -", "11 : 16", "11 : 11", "11 : 11"}},
      {"stack 2 after wait",
       {"> insert 8", "11 : 12", "11 : 12", "11 : 13 68", "45 : 50", "11 : 13 68", "42 : 50", "11 : 14",
        "11 : 14", "11 : 15", "50 : -", "11 : 16", "11 : 11"}},
      {"return",
       {"> insert 5", "11 : 12", "11 : 12", "11 : 13 65", "43 : 50", "11 : 18", "11 : 18", "11 : 11"}},
      {"hold, then stack",
       {"> insert 1", "11 : 12", "11 : 12", "11 : 13 61", "44 : 50", "11 : 19", "11 : 19", "41 : 50",
        "11 : 14", "11 : 14", "11 : 15", "50 : -", "11 : 16", "11 : 11"}},
      {"hold, then return",
       {"> insert 3", "11 : 12", "11 : 12", "11 : 13 63", "44 : 50", "11 : 19", "43 : 50", "11 : 18",
        "11 : 18", "11 : 11"}},
      {"reject", {"> reject 75", "11 : 12", "11 : 12", "11 : 17 75", "11 : 17 75", "11 : 17 75", "11 : 11"}},
      {"insert while inhibited",
       {"C3 FF : C3 FF", "11 : 1A", "> insert 4", "11 : 12", "11 : 12", "11 : 17 79", "11 : 17 79",
        "11 : 17 79", "11 : 1A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimProcess sim;
    Host host(sim.DevicePath());
    ASSERT_TRUE(host.Ok());
    auto done = Play(sim, host, kToIdling);
    const auto road = Play(sim, host, c.steps);
    done.insert(done.end(), road.begin(), road.end());
    ExpectTraceShows(sim, done, 5);
  }
}

TEST(Errors, DamagedFramesAndCommandsOutOfPlace) {
  struct Case {
    const char* what;
    Bytes sent;
    std::uint8_t answer;
  };
  const Case cases[] = {
      {"wrong check bytes", {0xFC, 0x05, 0x11, 0x27, 0x57}, 0x4A},
      {"check bytes swapped", {0xFC, 0x05, 0x41, 0x04, 0xA2}, 0x4A},
      {"stack 1 with no bill", Frame({0x41}), 0x4B},
      {"stack 2 with no bill", Frame({0x42}), 0x4B},
      {"return with no bill", Frame({0x43}), 0x4B},
      {"hold with no bill", Frame({0x44}), 0x4B},
      {"a command it does not know", Frame({0x99}), 0x4B},
      {"a status request with data", Frame({0x11, 0x00}), 0x4B},
      {"inhibit without its data", Frame({0xC3}), 0x4B},
  };
  SimProcess sim;
  Host host(sim.DevicePath());
  ASSERT_TRUE(host.Ok());
  Play(sim, host, kToIdling);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Hex(host.Exchange(c.sent)), Hex(Frame({c.answer})));
    EXPECT_EQ(Hex(host.Exchange(Frame({0x11}))), Hex(Frame({0x11})));  // and the device is still idling
  }
  // Junk before a frame is skipped; the frame after it is answered.
  host.Write({0x00, 0x13, 0xFC, 0x02});
  EXPECT_EQ(Hex(host.Exchange(Frame({0x11}))), Hex(Frame({0x11})));
  const auto trace = sim.Trace();
  int bad = 0, junk = 0;
  for (const auto& line : trace) {
    bad += line.who == "host" && line.kind == "bad";
    junk += line.who == "host" && line.kind == "junk";
  }
  EXPECT_EQ(bad, 2);
  EXPECT_EQ(junk, 1);
}

std::string TempPath(const char* name) {
  return testing::TempDir() + "/" + name + "-" + std::to_string(getpid());
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

TEST(Lifetime, QuitAndSignalsEndItCleanlyAndRemoveTheLink) {
  struct Case {
    const char* what;
    int signal;  // 0: the quit command
  };
  for (const Case c : {Case{"quit", 0}, Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}}) {
    SCOPED_TRACE(c.what);
    const std::string link = TempPath("com1");
    symlink("/nonexistent/old-device", link.c_str());  // an old link is replaced
    SimProcess sim({"--link", link});
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), sim.DevicePath());
    {
      Host host(link);
      ASSERT_TRUE(host.Ok());
      EXPECT_EQ(Hex(host.Exchange(Frame({0x11}))), Hex(Frame({0x40})));
    }
    // End of standard input does not end it.
    if (c.signal) sim.CloseStdin();
    {
      Host again(link);
      EXPECT_EQ(Hex(again.Exchange(Frame({0x11}))), Hex(Frame({0x40})));  // and the host may reopen it
    }
    if (c.signal)
      sim.Signal(c.signal);
    else
      EXPECT_EQ(sim.Command("quit"), "ok quit");
    const auto status = sim.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_FALSE(Exists(link));
  }
}

TEST(Lifetime, NeverReplacesARegularFileWithItsLink) {
  const std::string file = TempPath("precious");
  std::ofstream(file) << "keep me";
  SimProcess sim({"--link", file});
  EXPECT_EQ(sim.DevicePath(), "");
  const auto status = sim.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_NE(WEXITSTATUS(*status), 0);
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep me");
  std::remove(file.c_str());
}

// The simulator run as a command: what it prints on both outputs, and its status.
struct SimRun {
  int status;
  std::string output;
};
SimRun RunSim(const std::string& args) {
  SimRun run{-1, {}};
  FILE* pipe = popen(("timeout 10 " + std::string(ID003_SIM) + " " + args + " </dev/null 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[512];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) run.output.append(chunk, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(CommandLine, SaysWhatIsWrongWithAWordAndShowsItsVersion) {
  struct Case {
    std::string args;
    int status;
    std::string says;  // the first line of what it prints
  };
  const std::string folder = testing::TempDir();
  for (const Case& c : {
           Case{"--version", 0, "id003-sim " ZANBREL_VERSION},
           Case{"--frob", 2, "id003-sim: unknown option --frob"},
           Case{"--frob 1", 2, "id003-sim: unknown option --frob"},
           Case{"com1", 2, "id003-sim: unexpected word com1 (every option begins with --)"},
           Case{"--delay", 2, "id003-sim: missing value after --delay"},
           Case{"--delay soon", 2, "id003-sim: --delay wants milliseconds, 0 to 60000"},
           Case{"--line fast", 2, "id003-sim: --line wants answers, real or instant"},
           Case{"--latency 0", 2, "id003-sim: --latency wants milliseconds, 1 to 255"},
           Case{"--latency 256", 2, "id003-sim: --latency wants milliseconds, 1 to 255"},
           Case{"--script " + folder, 2,
                "id003-sim: the script " + folder + " is a folder, not a file of commands"},
           Case{"--script /nonexistent/bill.txt", 2,
                "id003-sim: cannot read the script /nonexistent/bill.txt: No such file or directory"},
       }) {
    SCOPED_TRACE(c.args);
    const SimRun run = RunSim(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output.substr(0, run.output.find('\n')), c.says);
    if (c.status != 0) {
      EXPECT_NE(run.output.find("usage: id003-sim"), std::string::npos);
    }
  }
}

TEST(Lifetime, ASecondSimulatorOnTheSameLinkIsRefusedAndTakesNothing) {
  const std::string link = TempPath("com1-held");
  SimProcess first({"--link", link});
  ASSERT_FALSE(first.DevicePath().empty());
  const std::string trace = TempPath("second.trace");
  // By another spelling of the same path, too.
  for (const std::string& name :
       {link, link.substr(0, link.rfind('/')) + "/./" + link.substr(link.rfind('/') + 1)}) {
    SCOPED_TRACE(name);
    const SimRun second = RunSim("--link " + name + " --trace " + trace);
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.output,
              "id003-sim: " + name + " is the link of a simulator that is running; not taking it\n");
  }
  EXPECT_FALSE(Exists(trace));
  char target[256] = {};
  ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), first.DevicePath());
  Host host(link);
  ASSERT_TRUE(host.Ok());
  EXPECT_EQ(Hex(host.Exchange(Frame({0x11}))), Hex(Frame({0x40})));
  // Once the first has ended, the link is free for the next.
  EXPECT_EQ(first.Quit(), 0);
  SimProcess next({"--link", link});
  EXPECT_FALSE(next.DevicePath().empty());
}

TEST(Commands, ScriptDrivesABillAndBadInputIsRefused) {
  const std::string script = TempPath("script");
  std::ofstream(script) << "# a bill shortly after the start\nwait 200\ninsert 3\n";
  SimProcess sim({"--script", script});
  Host host(sim.DevicePath());
  ASSERT_TRUE(host.Ok());
  Play(sim, host, kToIdling);
  // Poll until the script's bill shows; a bounded number of polls.
  std::vector<std::string> seen;
  const std::string escrow = Hex(Frame({0x13, 0x63}));
  for (int i = 0; i < 200 && (seen.empty() || seen.back() != escrow); ++i) {
    const std::string answer = Hex(host.Exchange(Frame({0x11})));
    if (seen.empty() || seen.back() != answer) seen.push_back(answer);
    usleep(20'000);
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{Hex(Frame({0x11})), Hex(Frame({0x12})), Hex(Frame({0x13, 0x63}))}));
  EXPECT_EQ(sim.ReadLine().value_or(""), "ok insert 3");
  std::remove(script.c_str());

  // Nonsense on standard input: each line refused, none fatal.
  struct Case {
    std::string line, reply;
  };
  const Case cases[] = {
      {"insert 9", "error insert: give a channel 1 to 8"},
      {"insert two", "error insert: give a channel 1 to 8"},
      {"insert 1", "error insert: the device is busy (status 13h+63h, accepting allowed)"},
      {"stack 1", "error: unknown command 'stack 1' (try help)"},
      {"fail 1FF", "error fail: give a failure code in hex, A2 to B3"},
      {"late -5", "error late: give the answer delay in ms, 0 to 60000"},
      {"silent maybe", "error silent: say on or off"},
      {std::string("\x01\xFF\x00 junk", 8), "error: unknown command '??? junk' (try help)"},
      {std::string(5000, 'x'), "error: line too long (at most 1024 characters)"},
  };
  for (const Case& c : cases) EXPECT_EQ(sim.Command(c.line), c.reply);
  // A command that takes no arguments is another (unknown) one with words after it; help takes any.
  EXPECT_EQ(sim.Command("clear now"), "error: unknown command 'clear now' (try help)");
  EXPECT_EQ(sim.Command("quit 1"), "error: unknown command 'quit 1' (try help)");
  const std::string help =
      "ok commands: insert N | reject CODE | fail CODE | state CODE [BYTE] | clear | silent on|off | late MS "
      "| "
      "split on|off | garbage N | noise on|off | flood on|off | ack-loop on|off | unplug | replug | show | "
      "wait MS | quit";
  EXPECT_EQ(sim.Command("help"), help);
  EXPECT_EQ(sim.Command("help insert"), help);
  EXPECT_EQ(sim.Command("clear"), "ok clear");
  EXPECT_EQ(Hex(host.Exchange(Frame({0x11}))), Hex(Frame({0x11})));
}

TEST(Commands, TheKitsSendFailsTheTestOnACommandTheSimulatorRefuses) {
  SimProcess sim;
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(sim.Send("insert 9")), "error insert: give a channel 1 to 8");
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(sim.Send("stack 1")), "unknown command");
  EXPECT_TRUE(sim.Send("late 5"));
  EXPECT_EQ(sim.Quit(), 0);
}

TEST(Commands, StatesAndFailuresTheToolKnows) {
  SimProcess sim;
  Host host(sim.DevicePath());
  ASSERT_TRUE(host.Ok());
  Play(sim, host, kToIdling);
  struct Case {
    std::string command, reply;
    Bytes answer;
  };
  std::vector<Case> cases;
  for (std::uint8_t code : {0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x4A, 0x4B, 0x11, 0x12,
                            0x14, 0x15, 0x16, 0x18, 0x19, 0x1A, 0x1B, 0x50, 0x88, 0x89, 0x8A, 0xEE}) {
    const std::string hex = Hex({code});
    cases.push_back({"state " + hex, "ok state " + hex + "h", Frame({code})});
  }
  for (std::uint8_t detail : {0xA2, 0xA5, 0xA6, 0xAB, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0x00, 0xFF})
    cases.push_back({"fail " + Hex({detail}), "ok fail " + Hex({detail}) + "h", Frame({0x49, detail})});
  for (std::uint8_t reason = 0x71; reason <= 0x7E; ++reason)
    cases.push_back(
        {"state 17 " + Hex({reason}), "ok state 17h " + Hex({reason}) + "h", Frame({0x17, reason})});
  cases.push_back({"state 13 62", "ok state 13h 62h", Frame({0x13, 0x62})});
  cases.push_back({"state 49", "ok state 49h", Frame({0x49, 0xA2})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(sim.Command(c.command), c.reply);
    EXPECT_EQ(Hex(host.Exchange(Frame({0x11}))), Hex(c.answer));
    EXPECT_EQ(Hex(host.Exchange(Frame({0x11}))), Hex(c.answer));  // it stays there
  }
  EXPECT_EQ(sim.Command("clear"), "ok clear");
  EXPECT_EQ(Hex(host.Exchange(Frame({0x11}))), Hex(Frame({0x11})));
}

TEST(Faults, UnplugHangsUpTheHostAndReplugGivesANewDevice) {
  const std::string link = TempPath("com2");
  SimProcess sim({"--link", link});
  Host host(link);
  ASSERT_TRUE(host.Ok());
  EXPECT_EQ(Hex(host.Exchange(Frame({0x11}))), Hex(Frame({0x40})));
  EXPECT_EQ(sim.Command("unplug"), "ok unplug");
  EXPECT_TRUE(host.SeesHangUp());
  EXPECT_FALSE(Exists(link));
  const std::string reply = sim.Command("replug");
  ASSERT_EQ(reply.substr(0, 10), "ok replug ");
  const std::string path = reply.substr(10);
  char target[256] = {};
  ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), path);
  Host again(link);
  ASSERT_TRUE(again.Ok());
  EXPECT_EQ(Hex(again.Exchange(Frame({0x11}))), Hex(Frame({0x40})));  // the device itself kept its state
  EXPECT_EQ(sim.Command("quit"), "ok quit");
  ASSERT_TRUE(sim.WaitExit());
  EXPECT_FALSE(Exists(link));
}

TEST(Faults, LineFaultsOnCommand) {
  SimProcess sim({"--seed", "7"});
  Host host(sim.DevicePath());
  ASSERT_TRUE(host.Ok());
  Play(sim, host, kToIdling);
  const Bytes status = Frame({0x11}), idling = Frame({0x11});

  // silent: the status request goes unanswered; the next answer is the one after silent off.
  EXPECT_EQ(sim.Command("silent on"), "ok silent on");
  host.Write(status);
  EXPECT_EQ(sim.Command("silent off"), "ok silent off");
  EXPECT_EQ(Hex(host.Exchange(Frame({0xC3, 0xFF}))), Hex(Frame({0xC3, 0xFF})));
  EXPECT_EQ(Hex(host.Exchange(Frame({0xC3, 0x00}))), Hex(Frame({0xC3, 0x00})));

  // split: the answer comes in two parts at least 100 ms apart.
  EXPECT_EQ(sim.Command("split on"), "ok split on");
  host.Write(status);
  const Bytes head = host.ReadBytes(1);
  const auto first = Clock::now();
  const Bytes rest = host.ReadBytes(4);
  EXPECT_GE(Clock::now() - first, std::chrono::milliseconds(90));
  Bytes whole = head;
  whole.insert(whole.end(), rest.begin(), rest.end());
  EXPECT_EQ(Hex(whole), Hex(idling));
  EXPECT_EQ(sim.Command("split off"), "ok split off");

  // garbage: that many bytes at once, traced as such.
  EXPECT_EQ(sim.Command("garbage 20"), "ok garbage 20");
  EXPECT_EQ(host.ReadBytes(20).size(), 20u);

  // late: the answer delay grows; the trace shows it.
  EXPECT_EQ(sim.Command("late 150"), "ok late 150");
  const auto sent = Clock::now();
  EXPECT_EQ(Hex(host.Exchange(status)), Hex(idling));
  EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(150));
  EXPECT_EQ(sim.Command("late 5"), "ok late 5");

  // ack-loop: every acknowledgement gets a fresh Vend valid.
  EXPECT_EQ(sim.Command("ack-loop on"), "ok ack-loop on");
  EXPECT_EQ(Hex(host.Exchange(Frame({0x50}))), Hex(Frame({0x15})));
  EXPECT_EQ(Hex(host.Exchange(Frame({0x50}))), Hex(Frame({0x15})));
  EXPECT_EQ(sim.Command("ack-loop off"), "ok ack-loop off");

  // noise: stray bytes follow an answer.
  EXPECT_EQ(sim.Command("noise on"), "ok noise on");
  EXPECT_EQ(Hex(host.Exchange(status)), Hex(idling));
  EXPECT_GE(host.ReadBytes(1).size(), 1u);
  EXPECT_EQ(sim.Command("noise off"), "ok noise off");

  // flood: bytes at no more than the line rate, and the simulator still takes commands meanwhile.
  EXPECT_EQ(sim.Command("flood on"), "ok flood on");
  const auto floodStart = Clock::now();
  const Bytes flood = host.ReadBytes(200);
  EXPECT_EQ(sim.Command("show").substr(0, 8), "ok show:");
  EXPECT_EQ(sim.Command("flood off"), "ok flood off");
  const double seconds = std::chrono::duration<double>(Clock::now() - floodStart).count();
  EXPECT_EQ(flood.size(), 200u);
  EXPECT_LE(flood.size(), 9600.0 / 11 * seconds + 2 * 16);

  usleep(100'000);
  const auto kinds = sim.Trace();
  std::set<std::string> seen;
  for (const auto& line : kinds)
    if (line.who == "dev" && !line.kind.empty()) seen.insert(line.kind);
  EXPECT_EQ(seen, (std::set<std::string>{"flood", "garbage", "noise"}));
}

}  // namespace

// How the line carries bytes, seen from the host: when the version answer (46 bytes, 52.7 ms at 9600
// 8E1) is complete after its request, in how many reads it comes, and that every read an adapter
// hands over before its last is a whole packet when its timer is longer than a packet's line time.
TEST(Line, EachKindCarriesTheVersionAnswerAsItsLineWould) {
  constexpr double kByteMs = 11'000.0 / 9600;
  struct Case {
    std::vector<std::string> args;
    double firstAtLeastMs, lastAtLeastMs;  // after the request was written
    std::size_t fewestReads, mostReads;
  };
  const Case cases[] = {
      // Today's: the request taken at once, each byte handed over as it starts.
      {{}, 5, 5 + 45 * kByteMs, 2, 46},
      // A real line: the request's 5 bytes first, each answer byte when its last bit has gone.
      {{"--line", "real"}, 5 + 6 * kByteMs, 5 + 51 * kByteMs, 2, 46},
      {{"--line", "instant"}, 5, 5, 1, 1},
      // An adapter's 16 ms timer: 52.7 ms of answer in four or five of its ticks.
      {{"--latency", "16"}, 5 + 6 * kByteMs, 5 + 51 * kByteMs, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "answers" : c.args.back());
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--delay", "5"});
    SimProcess sim(args);
    Host host(sim.DevicePath());
    ASSERT_TRUE(host.Ok());
    const auto sent = Clock::now();
    host.Write(Frame({0x88}));
    const auto arrivals = host.ReadArrivals(46);
    ASSERT_FALSE(arrivals.empty());
    std::size_t total = 0;
    for (const auto& a : arrivals) total += a.count;
    EXPECT_EQ(total, 46u);
    const auto ms = [&](Clock::time_point t) {
      return std::chrono::duration<double, std::milli>(t - sent).count();
    };
    EXPECT_GE(ms(arrivals.front().at), c.firstAtLeastMs);
    EXPECT_GE(ms(arrivals.back().at), c.lastAtLeastMs);
    EXPECT_GE(arrivals.size(), c.fewestReads);
    EXPECT_LE(arrivals.size(), c.mostReads);
  }
  // A 255 ms timer: 200 bytes take 229 ms on the line, so the adapter sends packets of 62 as they fill,
  // and the last 14 on its tick.
  SimProcess sim({"--latency", "255", "--seed", "3"});
  Host host(sim.DevicePath());
  ASSERT_TRUE(host.Ok());
  EXPECT_EQ(sim.Command("garbage 200"), "ok garbage 200");
  std::size_t total = 0;
  for (const auto& a : host.ReadArrivals(200)) {
    total += a.count;
    if (total < 200) {
      EXPECT_EQ(total % 62, 0u) << "a read of " << a.count << " at " << total;
    }
  }
  EXPECT_EQ(total, 200u);
}

// On a real line the device stamps a frame when its last byte came in, and answers the delay after
// that: a status request takes 5.7 ms of line before the simulator has it.
TEST(Line, ARealLineTakesTheHostsFrameAtLineSpeed) {
  SimProcess sim({"--line", "real", "--delay", "20"});
  Host host(sim.DevicePath());
  ASSERT_TRUE(host.Ok());
  const auto sent = Clock::now();
  EXPECT_EQ(Hex(host.Exchange(Frame({0x11}))), Hex(Frame({0x40})));
  EXPECT_GE(Clock::now() - sent, std::chrono::microseconds(5 * 1146 + 20'000 + 5 * 1146));
  const auto trace = sim.Trace();
  std::vector<TraceLine> frames;
  for (const TraceLine& line : trace)
    if (line.who != "#") frames.push_back(line);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].who, "host");
  EXPECT_EQ(frames[1].who, "dev");
  EXPECT_GE(frames[1].ms - frames[0].ms, 19.5);
}
