// zanbrel-cli against id003-sim, run as the rig runs it: a process with commands on its standard input,
// the log on its standard output. Also the command line of both programs, with no display.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "app/client/commands.h"
#include "app/client/report.h"
#include "app/client/session.h"
#include "child_process.h"
#include "decode/notes.h"
#include "host_frames.h"
#include "log_lines.h"
#include "main_window.h"
#include "pacer.h"
#include "pty_pair.h"
#include "ser2net_process.h"
#include "sim_process.h"
#include "small_disk.h"

namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

using logline::kIdling;
const std::string kEscrow2 = logline::Escrow(2);
using hostframe::kConnect;
using hostframe::kStatus;
using wire::Bytes;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

Lines SplitLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One run of a program (the kit's child process): its standard input a pipe the test writes, its output
// in files.
class Program : public ChildProcess {
 public:
  explicit Program(std::vector<std::string> args, bool withDisplay = true)
      : ChildProcess(std::move(args), {Input::Pipe, Output::Files, withDisplay}) {}

  void Input(const std::string& text) { ASSERT_TRUE(Write(text)); }
  // The exit status; -1 when the program had to be killed after `limit`.
  int Wait(std::chrono::milliseconds limit = 30s) { return ChildProcess::Wait(limit); }
  // Waits until a line of standard output holds `text`.
  bool WaitForOut(const std::string& text, std::chrono::milliseconds limit = 15s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Out().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // Waits until standard output holds `text` `count` times.
  bool WaitForCount(const std::string& text, int count, std::chrono::milliseconds limit = 15s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      const std::string out = Out();
      int seen = 0;
      for (auto at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++seen;
      if (seen >= count) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // Standard output without the "# " lines: the log's lines.
  Lines LogLines() const {
    Lines lines;
    for (const std::string& line : SplitLines(Out()))
      if (line.rfind("# ", 0) != 0) lines.push_back(line);
    return lines;
  }
};

// The frames the host sent, status polls left out.
Lines NotPolls(const Lines& frames) {
  Lines other;
  std::copy_if(frames.begin(), frames.end(), std::back_inserter(other),
               [](const std::string& f) { return f != kStatus; });
  return other;
}

const Lines kConnectLines = {logline::kPowerUp, logline::kAck, logline::For(0x88), logline::For(0x89),
                             logline::kCurrencyAssign};

using Named = std::vector<std::pair<std::string, std::string>>;

// The report as an XML parser reads it (junit-read.py, Python's own): every element in document order
// with its attributes, and the lines of <system-out>.
struct XmlElement {
  std::string tag;
  Named attributes;
  std::string operator[](const std::string& name) const {
    for (const auto& [key, value] : attributes)
      if (key == name) return value;
    return "(none)";
  }
};

struct ReadReport {
  explicit ReadReport(const std::string& path) {
    ChildProcess reader({ZANBREL_PYTHON, ZANBREL_JUNIT_READ, path}, {ChildProcess::Input::Empty});
    const std::string text = reader.ReadToEnd(30s);
    parsed = reader.Wait(30s) == 0;
    for (const std::string& line : SplitLines(text)) {
      if (line.rfind("|", 0) == 0) {
        out.push_back(line.substr(1));
        continue;
      }
      std::istringstream fields(line);
      XmlElement element;
      std::getline(fields, element.tag, '\t');
      for (std::string field; std::getline(fields, field, '\t');) {
        const auto equals = field.find('=');
        element.attributes.emplace_back(field.substr(0, equals), field.substr(equals + 1));
      }
      elements.push_back(element);
    }
  }
  std::vector<XmlElement> All(const std::string& tag) const {
    std::vector<XmlElement> found;
    std::copy_if(elements.begin(), elements.end(), std::back_inserter(found),
                 [&tag](const XmlElement& e) { return e.tag == tag; });
    return found;
  }
  // The properties as name and value, in order.
  Named Properties() const {
    Named named;
    for (const XmlElement& property : All("property"))
      named.emplace_back(property["name"], property["value"]);
    return named;
  }

  bool parsed = false;
  std::vector<XmlElement> elements;
  Lines out;
};

const std::regex kStamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");
const std::regex kSeconds(R"(\d+\.\d{3})");

// What every JUnit reader needs of the file, whatever the run: one suite in <testsuites> with its counts,
// its time and host; the properties' times last; each testcase's class, name and time; a failure a
// testcase's only child; the run itself the first testcase, "session". The testcases' names and failures
// (or errors) are returned in order ("name" or "name: message"), the session's first.
Lines HoldsWhatJUnitReadersNeed(const ReadReport& report, std::size_t tests, int failures, int errors = 0) {
  EXPECT_TRUE(report.parsed);
  Lines cases;
  if (report.elements.size() < 3) {
    ADD_FAILURE() << "no suite";
    return cases;
  }
  EXPECT_EQ(report.elements[0].tag, "testsuites");
  EXPECT_EQ(report.elements[0].attributes, Named{});
  const XmlElement& suite = report.elements[1];
  EXPECT_EQ(suite.tag, "testsuite");
  std::vector<std::string> names;
  for (const auto& attribute : suite.attributes) names.push_back(attribute.first);
  EXPECT_EQ(names,
            (Lines{"name", "tests", "failures", "errors", "skipped", "timestamp", "hostname", "time"}));
  EXPECT_EQ(suite["name"], "zanbrel-cli");
  EXPECT_EQ(suite["tests"], std::to_string(tests));
  EXPECT_EQ(suite["failures"], std::to_string(failures));
  EXPECT_EQ(suite["errors"], std::to_string(errors));
  EXPECT_EQ(suite["skipped"], "0");
  EXPECT_TRUE(std::regex_match(suite["timestamp"], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")))
      << suite["timestamp"];
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(suite["hostname"], host);
  EXPECT_TRUE(std::regex_match(suite["time"], kSeconds)) << suite["time"];
  EXPECT_EQ(report.elements[2].tag, "properties");
  const Named properties = report.Properties();
  if (properties.size() >= 2) {
    EXPECT_EQ(properties[properties.size() - 2].first, "start");
    EXPECT_TRUE(std::regex_match(properties[properties.size() - 2].second, kStamp));
    EXPECT_EQ(properties.back().first, "end");
    EXPECT_TRUE(std::regex_match(properties.back().second, kStamp));
  }
  for (std::size_t i = 0; i < report.elements.size(); ++i) {
    const XmlElement& element = report.elements[i];
    if (element.tag == "testcase") {
      EXPECT_EQ(element["classname"], "zanbrel-cli");
      EXPECT_TRUE(std::regex_match(element["time"], kSeconds)) << element["time"];
      cases.push_back(element["name"]);
    } else if (element.tag == "failure" || element.tag == "error") {
      EXPECT_EQ(report.elements[i - 1].tag, "testcase");
      if (!cases.empty()) cases.back() += ": " + element["message"];
    }
  }
  EXPECT_EQ(report.All("testcase").size(), tests);
  EXPECT_TRUE(!cases.empty() && cases[0].rfind("session", 0) == 0);
  EXPECT_EQ(report.elements.back().tag, "system-out");
  for (const std::string& line : report.out)
    EXPECT_TRUE(
        std::regex_search(line, std::regex("^" + std::string(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )"))))
        << line;
  return cases;
}

// The lines that are not "# " lines.
Lines LogLinesOf(const Lines& lines) {
  Lines log;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(log),
               [](const std::string& line) { return line.rfind("# ", 0) != 0; });
  return log;
}

// The files a report's writing made beside it ("NAME.*.part", "NAME.*.spool"): none after its end.
Lines PartsBeside(const std::string& report) {
  Lines found;
  const std::filesystem::path path(report);
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(path.filename().string() + ".", 0) == 0) found.push_back(name);
  }
  return found;
}

Lines AfterStamps(const Lines& lines) {
  Lines texts;
  for (const std::string& line : lines) texts.push_back(line.substr(24));
  return texts;
}

const Named kSimDevice = {{"boot", "B102"},       {"software", "ZNB-8(RUB)-SIM V1.23 ID003 2024-01-15"},
                          {"channel.01", "10"},   {"channel.02", "20"},
                          {"channel.03", "50"},   {"channel.04", "100"},
                          {"channel.05", "200"},  {"channel.06", "500"},
                          {"channel.07", "1000"}, {"channel.08", "2000"}};

TEST(ClientCommand, EachLineIsACommandOrNamesWhatIsWrong) {
  struct Case {
    const char* line;
    const char* command;  // the command's name; "" for none
    unsigned ms;
    const char* text;
    const char* error;
  };
  // clang-format off
  const Case cases[] = {
      {"stack1", "stack1", 0, "", ""},              {"  stack2 ", "stack2", 0, "", ""},
      {"return", "return", 0, "", ""},              {"hold", "hold", 0, "", ""},
      {"wait\r", "wait", 0, "", ""},                {"inhibit", "inhibit", 0, "", ""},
      {"uninhibit", "uninhibit", 0, "", ""},        {"connect", "connect", 0, "", ""},
      {"disconnect", "disconnect", 0, "", ""},      {"quit", "quit", 0, "", ""},
      {"", "", 0, "", ""},                          {"# a comment", "", 0, "", ""},
      {"sleep 250", "sleep", 250, "", ""},
      {"expect Stacked", "expect", 10000, "Stacked", ""},
      {"expect (Stacked) - 16h 2500", "expect", 2500, "(Stacked) - 16h", ""},
      {"expect 16", "expect", 10000, "16", ""},
      {"dance", "", 0, "", "unknown command: dance"},
      {"Stack1", "", 0, "", "unknown command: Stack1"},
      {"stack1 now", "", 0, "", "stack1 takes no argument: stack1 now"},
      {"sleep", "", 0, "", "sleep: give a wait in milliseconds, 0 to 86400000: sleep"},
      {"sleep soon", "", 0, "", "sleep: give a wait in milliseconds, 0 to 86400000: sleep soon"},
      {"sleep -5", "", 0, "", "sleep: give a wait in milliseconds, 0 to 86400000: sleep -5"},
      {"sleep 86400001", "", 0, "", "sleep: give a wait in milliseconds, 0 to 86400000: sleep 86400001"},
      {"expect", "", 0, "", "expect: give the text to wait for: expect"},
      {"expect Idling 99999999999", "", 0, "", "expect: give a wait in milliseconds, 0 to 86400000: expect Idling 99999999999"},
      // A wait that is not a count of milliseconds is not taken for a part of the text.
      {"expect Idling -5", "", 0, "", "expect: give a wait in milliseconds, 0 to 86400000: expect Idling -5"},
      {"expect Idling 1.5", "", 0, "", "expect: give a wait in milliseconds, 0 to 86400000: expect Idling 1.5"},
      {"expect Idling 10s", "", 0, "", "expect: give a wait in milliseconds, 0 to 86400000: expect Idling 10s"},
      // A text in double quotes is taken whole, its numbers too; a wait may follow it.
      {"expect \"деноминация 02\"", "expect", 10000, "деноминация 02", ""},
      {"expect \"канал 62, деноминация 02\" 3000", "expect", 3000, "канал 62, деноминация 02", ""},
      {"expect \"say \"hi\" 5\"", "expect", 10000, "say \"hi\" 5", ""},
      {"expect деноминация 02", "expect", 2, "деноминация", ""},
      {"expect \"Idling", "", 0, "", "expect: the quoted text has no closing quote: expect \"Idling"},
      {"expect \"\" 20", "", 0, "", "expect: give the text to wait for: expect \"\" 20"},
      {"expect \"Idling\"20", "", 0, "", "expect: give a wait in milliseconds, 0 to 86400000: expect \"Idling\"20"},
      {"expect \"Idling\" -5", "", 0, "", "expect: give a wait in milliseconds, 0 to 86400000: expect \"Idling\" -5"},
      // A bad line is shown with its control bytes and bytes that are no UTF-8 as \xNN.
      {"da\x01nce\x1b[2J\xff\x7f", "", 0, "", "unknown command: da\\x01nce\\x1B[2J\\xFF\\x7F"},
      {"танец\tсейчас", "", 0, "", "unknown command: танец\\x09сейчас"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const cli::Command command = cli::ParseCommand(c.line);
    EXPECT_EQ(command.Name(), c.command) << c.line;
    EXPECT_EQ(command.ms, c.ms) << c.line;
    EXPECT_EQ(command.text, c.text) << c.line;
    EXPECT_EQ(command.error, c.error) << c.line;
  }
}

TEST(ClientReport, EveryTextIsEscapedAndWhatXmlForbidsIsReplaced) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const std::pair<std::string, std::string> cases[] = {
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"\t\n\r", "&#9;&#10;&#13;"},  // kept in an attribute's value, which reads them as spaces raw
      {std::string("\x00\x01\x1F\x7F", 4), r + r + r + "\x7F"},
      {"Ж € \xF0\x9F\x98\x80", "Ж € \xF0\x9F\x98\x80"},
      {"\xFF!", r + "!"},                   // not UTF-8
      {"\xC0\xAF", r + r},                  // an overlong '/'
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xEF\xBF\xBE", r},                  // U+FFFE, no character of XML
      {"\xE2\x82", r + r},                  // cut short
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(cli::XmlText(text), escaped) << text;
}

TEST(ClientCommand, ABadLineIsShownAtMostTwoHundredCharacters) {
  // A megabyte of a bad line is named by its first 200 characters, whole UTF-8 ones.
  std::string line = "бег";
  while (line.size() < 1000000) line += "ю";
  const std::string error = cli::ParseCommand(line).error;
  std::string shown = "бег";
  for (int i = 3; i < 200; ++i) shown += "ю";
  EXPECT_EQ(error, "unknown command: " + shown + "...");
  EXPECT_EQ(cli::Shown(std::string(200, 'x')), std::string(200, 'x'));
  EXPECT_EQ(cli::Shown(std::string(201, 'x')), std::string(200, 'x') + "...");
  EXPECT_EQ(cli::Shown(std::string(300, '\x01')).substr(0, 8), "\\x01\\x01");
  EXPECT_EQ(cli::Shown(std::string(300, '\x01')).size(), 200u * 4 + 3);
}

class Client : public testing::Test {
 protected:
  std::vector<std::string> Args(std::vector<std::string> more = {}) const {
    std::vector<std::string> args = {ZANBREL_CLI_PATH, "--port", sim.LinkPath()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  SimProcess sim;
};

TEST_F(Client, TheRigScriptStacksABillAndTheFilesHoldItsRoad) {
  // Of this process's own: ctest runs the tests side by side.
  const std::string log = testing::TempDir() + "/client-log-" + std::to_string(getpid()) + ".txt";
  const std::string trace = testing::TempDir() + "/client-trace-" + std::to_string(getpid()) + ".txt";
  std::remove(log.c_str());
  std::remove(trace.c_str());
  Program client(Args({"--log", log, "--trace", trace}));
  client.Input("expect Idling\nexpect Escrow\nstack1\nexpect Stacked\nquit\n");
  ASSERT_TRUE(client.WaitForOut(kIdling)) << client.Out();
  sim.Send("insert 2");
  ASSERT_EQ(client.Wait(), 0) << client.Err();
  EXPECT_EQ(client.Err(), "");

  const Lines out = SplitLines(client.Out());
  // The device after the connect, each line marked so that no log line is taken for one.
  const Lines device = {"# Boot: B102",        "# Program: ZNB-8(RUB)-SIM V1.23 ID003 2024-01-15",
                        "# Channel 01 - 10",   "# Channel 02 - 20",
                        "# Channel 03 - 50",   "# Channel 04 - 100",
                        "# Channel 05 - 200",  "# Channel 06 - 500",
                        "# Channel 07 - 1000", "# Channel 08 - 2000"};
  ASSERT_GE(out.size(), kConnectLines.size() + device.size());
  EXPECT_EQ(Lines(out.begin(), out.begin() + 5), kConnectLines);
  EXPECT_EQ(Lines(out.begin() + 5, out.begin() + 15), device);
  EXPECT_EQ(Lines(out.begin() + 15, out.end()),
            (Lines{logline::For(0x1B), kIdling, logline::kAccepting, kEscrow2, logline::kAck,
                   logline::kStacking, logline::kVendValid, logline::kStacked}));

  // The log file holds what the log printed; the trace what went out, as the device heard it.
  Lines logged;
  for (const std::string& line : SplitLines(ReadFile(log))) logged.push_back(line.substr(24));
  EXPECT_EQ(logged, client.LogLines());
  Lines sent;
  for (const std::string& line : SplitLines(ReadFile(trace)))
    if (line.compare(24, 3, "TX ") == 0) sent.push_back(line.substr(27));
  EXPECT_EQ(sent, sim.HostFrames());
  Lines expected = kConnect;
  expected.insert(expected.end(), {hostframe::kStack1, hostframe::kAck});
  EXPECT_EQ(NotPolls(sim.HostFrames()), expected);
}

// A road of bills on the simulator: two stacked from two channels, one returned, one rejected, a
// failure. The counts come from the statuses the decoder acted on; summary prints them at once and the
// report holds them with the device, the expects and the log.
TEST_F(Client, TheReportAndTheSummaryCountTheBillsOfARoad) {
  const std::string base = testing::TempDir() + "/client-road-" + std::to_string(getpid());
  const std::string report = base + ".xml", log = base + ".log";
  std::remove(report.c_str());
  std::remove(log.c_str());
  Program client(Args({"--report", report, "--log", log}));
  client.Input(
      "expect Escrow 15000\nstack1\nexpect Stacked\n"
      "expect Escrow 15000\nstack2\nexpect Stacked\n"
      "expect Escrow 15000\nreturn\nexpect Returning\n"
      "expect 17h+75h 15000\nexpect 49h+A2h 15000\nsummary\nquit\n");
  // Each step once the device idles again after the one before.
  const char* steps[] = {"insert 2", "insert 5", "insert 3", "reject 75"};
  int idling = 0;
  for (const char* step : steps) {
    ASSERT_TRUE(client.WaitForCount(kIdling, ++idling)) << step << "\n" << client.Out();
    ASSERT_TRUE(sim.Send(step));
  }
  ASSERT_TRUE(client.WaitForCount(kIdling, ++idling)) << client.Out();
  ASSERT_TRUE(sim.Send("fail A2"));
  ASSERT_EQ(client.Wait(), 0) << client.Err();
  EXPECT_EQ(client.Err(), "");

  const Named counts = {{"bills.escrowed", "3"},
                        {"bills.stacked", "2"},
                        {"bills.stacked.channel.02", "1"},
                        {"bills.stacked.channel.05", "1"},
                        {"bills.returned", "1"},
                        {"bills.rejected", "1"},
                        {"rejects.75", "1"},
                        {"failures.A2", "1"}};
  // The notes' roads (decode/notes.h): four notes, three of them escrowed; the failure came while idling
  // and is no note's.
  const Named notes = {
      {"notes", "4"},          {"notes.escrowed", "3"}, {"notes.stacked", "2"},
      {"notes.returned", "1"}, {"notes.rejected", "1"}, {"notes.rejected.75", "1"},
      {"notes.failed", "0"},   {"notes.cut", "0"},      {"notes.first_pass_percent", "75.0"}};
  Lines summary;
  for (const auto& [name, value] : counts) summary.push_back("# " + name + ": " + value);
  const std::string out = client.Out();
  const auto at = out.find("# bills.escrowed");
  ASSERT_NE(at, std::string::npos) << out;
  const Lines printed = SplitLines(out.substr(at));
  ASSERT_GT(printed.size(), summary.size());
  EXPECT_EQ(Lines(printed.begin(), printed.begin() + static_cast<std::ptrdiff_t>(summary.size())), summary);
  // After the bills, the notes' figures: every one a "# name: value" line, the first ones as counted.
  Named figures;
  for (auto line = printed.begin() + static_cast<std::ptrdiff_t>(summary.size()); line != printed.end();
       ++line) {
    const auto colon = line->find(": ");
    ASSERT_TRUE(line->rfind("# notes", 0) == 0 && colon != std::string::npos) << *line;
    figures.emplace_back(line->substr(2, colon - 2), line->substr(colon + 2));
  }
  ASSERT_GE(figures.size(), notes.size());
  EXPECT_EQ(Named(figures.begin(), figures.begin() + static_cast<std::ptrdiff_t>(notes.size())), notes);

  const ReadReport read(report);
  EXPECT_EQ(HoldsWhatJUnitReadersNeed(read, 9, 0),
            (Lines{"session", "expect Escrow", "expect Stacked", "expect Escrow", "expect Stacked",
                   "expect Escrow", "expect Returning", "expect 17h+75h", "expect 49h+A2h"}));
  Named expected = {{"port", sim.LinkPath()}};
  expected.insert(expected.end(), kSimDevice.begin(), kSimDevice.end());
  expected.insert(expected.end(), counts.begin(), counts.end());
  // The notes' figures as summary printed them (nothing moved after it), and the method.
  expected.insert(expected.end(), figures.begin(), figures.end());
  const Named method = decode::MethodLines();
  expected.insert(expected.end(), method.begin(), method.end());
  expected.emplace_back("status", "0");
  const Named properties = read.Properties();
  ASSERT_EQ(properties.size(), expected.size() + 2);
  EXPECT_EQ(Named(properties.begin(), properties.end() - 2), expected);
  // What the client printed, the log's lines and its "# " lines, each after its time; the log's lines
  // as the log file has them.
  EXPECT_EQ(AfterStamps(read.out), SplitLines(client.Out()));
  EXPECT_EQ(LogLinesOf(AfterStamps(read.out)), AfterStamps(SplitLines(ReadFile(log))));
  EXPECT_TRUE(PartsBeside(report).empty());
}

// However the run ends, the report is written, whole: the session's testcase says how the run ended
// (a failure or an error with the reason), the others which expect failed and how; the exit status is a
// property, and every device line is in system-out.
TEST(ClientReport, IsWrittenHoweverTheRunEnds) {
  struct Case {
    const char* how;
    std::vector<std::string> simArgs;
    const char* port;   // nullptr: the simulator's
    std::string input;  // closed after it, unless a signal or the simulator ends the run
    int signal;         // sent once the device idles, 0 for none
    const char* sim;    // a simulator command sent once the device idles, nullptr for none
    int status;
    Lines cases;   // "name" or "name: message"; a message that ends in "..." is its beginning
    int errors;    // how many of them are errors (the session's), not failures
    Named device;  // what the report says of the device after the port
  };
  const std::string bytes = "41 3C 26 01 22 42 C6 00";  // A<&, a control byte, "B, Ж, the end
  const Named none = {{"boot", ""}, {"software", ""}, {"channel.01", ""}, {"channel.08", ""}};
  const std::string gone = "the device is gone or failed (cable pulled?)";
  // clang-format off
  // The run is stopped (a signal, the cable) once the device idles, a poll or more after Initialize: the
  // expect met on Initialize has handed over to the next one by then, whose testcase must be there. An
  // expect Idling would be met in the same step the signal may come in, before the next one begins.
  const Case cases[] = {
      {"the end of the input", {"--software-hex", bytes}, nullptr, "expect Idling\n", 0, nullptr, 0,
       {"session", "expect Idling"}, 0, {{"boot", "B102"}, {"software", "A<&\xEF\xBF\xBD\"BЖ"}, {"status", "0"}}},
      {"an expect that timed out", {}, nullptr, "expect Idling\nexpect <a href=\"x\">&'b' \x01 300\nstack1\n", 0,
       nullptr, 1,
       {"session: expect: \"<a href=\"x\">&'b' \\x01\" not seen within 300 ms", "expect Idling",
        "expect <a href=\"x\">&'b' \xEF\xBF\xBD: not seen within 300 ms"}, 0, {{"status", "1"}}},
      {"SIGTERM", {}, nullptr, "expect Initialize\nexpect Never 60000\n", SIGTERM, nullptr, 128 + SIGTERM,
       {"session: stopped by signal 15", "expect Initialize", "expect Never: the run ended after ..."}, 1,
       {{"status", "143"}}},
      {"SIGINT", {}, nullptr, "expect Initialize\nexpect Never 60000\n", SIGINT, nullptr, 128 + SIGINT,
       {"session: stopped by signal 2", "expect Initialize", "expect Never: the run ended after ..."}, 1,
       {{"status", "130"}}},
      {"a lost port", {}, nullptr, "expect Initialize\nexpect Never 60000\n", 0, "unplug", cli::kExitPortLost,
       {"session: the port was lost: ...", "expect Initialize", "expect Never: the run ended after ..."}, 1,
       {{"status", "3"}, {"boot", "B102"}}},
      {"a misspelt command", {}, nullptr, "expect Idling\nexpcet Stacked\n", 0, nullptr, cli::kExitInputRefused,
       {"session: 1 input line refused", "expect Idling"}, 0, {{"status", "5"}}},
      {"a port that cannot be opened", {}, "/nonexistent/zanbrel-port", "", 0, nullptr, 2,
       {"session: Ошибка подключения!!!: /nonexistent/zanbrel-port: ..."}, 1, none},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    SimProcess sim(c.simArgs);
    const std::string port = c.port != nullptr ? c.port : sim.LinkPath();
    const std::string report = testing::TempDir() + "/client-end-" + std::to_string(getpid()) + ".xml";
    std::remove(report.c_str());
    Program client({ZANBREL_CLI_PATH, "--port", port, "--report", report});
    if (!c.input.empty()) client.Input(c.input);
    if (c.signal != 0 || c.sim != nullptr) {
      ASSERT_TRUE(client.WaitForOut(kIdling));
      if (c.signal != 0) client.Signal(c.signal);
      if (c.sim != nullptr) sim.Send(c.sim);
    } else {
      client.CloseInput();
    }
    EXPECT_EQ(client.Wait(), c.status) << client.Err();
    const ReadReport read(report);
    const auto failed = [](const std::string& name) { return name.find(": ") != std::string::npos; };
    const int failures = static_cast<int>(std::count_if(c.cases.begin(), c.cases.end(), failed)) - c.errors;
    const Lines got = HoldsWhatJUnitReadersNeed(read, c.cases.size(), failures, c.errors);
    ASSERT_EQ(got.size(), c.cases.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      const std::string& want = c.cases[i];
      if (want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0) {
        EXPECT_EQ(got[i].substr(0, want.size() - 3), want.substr(0, want.size() - 3));
        if (want.find("the run ended after") != std::string::npos) {
          EXPECT_TRUE(std::regex_search(got[i], std::regex(" \\d+ ms$"))) << got[i];
        }
      } else {
        EXPECT_EQ(got[i], want);
      }
    }
    const Named properties = read.Properties();
    ASSERT_GE(properties.size(), 1u);
    EXPECT_EQ(properties[0], (std::pair<std::string, std::string>("port", port)));
    for (const auto& said : c.device)
      EXPECT_NE(std::find(properties.begin(), properties.end(), said), properties.end()) << said.first;
    // What the client printed, "# " lines and all (the device, a lost port), as XML can hold it.
    Lines printed = SplitLines(client.Out());
    for (std::string& line : printed)
      for (std::size_t at; (at = line.find('\x01')) != std::string::npos;)
        line.replace(at, 1, "\xEF\xBF\xBD");
    EXPECT_EQ(AfterStamps(read.out), printed);
    if (c.sim != nullptr) {
      const Lines printed = AfterStamps(read.out);
      EXPECT_NE(std::find(printed.begin(), printed.end(), "# Port lost: " + port + ": " + gone),
                printed.end());
    }
    EXPECT_TRUE(PartsBeside(report).empty());
  }
}

// The device's data as the window keeps it, printed and reported the same: texts with an ampersand and
// Cyrillic, a currency answer cut after channel 3 (the test plays the device on a pseudo-terminal).
TEST(ClientDevice, TheVersionsAndChannelsArePrintedAndReportedAsTheWindowKeepsThem) {
  PtyPair pty;
  Bytes currency =
      wire::Frame({0x8A, 0x61, 0x52, 1, 0, 0x62, 0x52, 5, 0, 0x63, 0x52, 10, 0, 0x64, 0x52, 50, 0});
  currency.resize(14);
  Responder validator(pty, [&currency](const Bytes& frame) -> Bytes {
    switch (frame[2]) {
      case 0x11: return wire::Frame({0x1A});
      case 0x88: return wire::Frame({0x88, 'R', '&', 'D', ' ', 0xC6, 0x00});
      case 0x89: return wire::Frame({0x89, 0xC1, '&', '0', '2'});
      case 0x8A: return currency;
      case 0xC3: return wire::Frame({0xC3, frame[3]});
      case 0x50: return {};
      default: return wire::Frame({0x50});
    }
  });
  const std::string report = testing::TempDir() + "/client-device-" + std::to_string(getpid()) + ".xml";
  Program client({ZANBREL_CLI_PATH, "--port", pty.SlavePath(), "--report", report});
  client.Input("quit\n");
  ASSERT_EQ(client.Wait(), 0) << client.Err();
  const Lines device = {"# Boot: Б&02",       "# Program: R&D Ж", "# Channel 01 - 10", "# Channel 02 - 50",
                        "# Channel 03 - 100", "# Channel 04 - ?", "# Channel 05 - ?",  "# Channel 06 - ?",
                        "# Channel 07 - ?",   "# Channel 08 - ?"};
  const Lines out = SplitLines(client.Out());
  const auto first = std::find(out.begin(), out.end(), device[0]);
  ASSERT_NE(first, out.end()) << client.Out();
  EXPECT_EQ(Lines(first, first + std::min<std::ptrdiff_t>(out.end() - first, 10)), device);
  const Named properties = ReadReport(report).Properties();
  const Named expected = {{"port", pty.SlavePath()}, {"boot", "Б&02"},     {"software", "R&D Ж"},
                          {"channel.01", "10"},      {"channel.02", "50"}, {"channel.03", "100"},
                          {"channel.04", "?"},       {"channel.05", "?"},  {"channel.06", "?"},
                          {"channel.07", "?"},       {"channel.08", "?"}};
  ASSERT_GE(properties.size(), expected.size());
  EXPECT_EQ(Named(properties.begin(), properties.begin() + expected.size()), expected);
  std::remove(report.c_str());
}

// A report on a full disk: the first line that does not fit is said, and the run ends with 4, not 0.
TEST(ClientReport, AReportLostToAFullDiskEndsWithFour) {
  SmallDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  disk.Fill(0);
  SimProcess sim;
  const std::string report = disk.Path("r.xml");
  Program client({ZANBREL_CLI_PATH, "--port", sim.LinkPath(), "--report", report});
  client.Input("sleep 300\nquit\n");
  EXPECT_EQ(client.Wait(), cli::kExitRecordFailed);
  EXPECT_EQ(client.Err(),
            "zanbrel-cli: cannot write the report file " + report + ": " + std::strerror(ENOSPC) + "\n");
  EXPECT_FALSE(std::ifstream(report).good());
  EXPECT_TRUE(PartsBeside(report).empty());
}

// Two clients started at once on one report path: each writes its own whole report in turn, neither
// touches the other's, neither says it failed.
TEST(ClientReport, TwoClientsOnOneReportPathEachPutTheirsInPlaceWhole) {
  SimProcess first, second;
  const std::string report = testing::TempDir() + "/client-shared-" + std::to_string(getpid()) + ".xml";
  std::remove(report.c_str());
  Program a({ZANBREL_CLI_PATH, "--port", first.LinkPath(), "--report", report});
  Program b({ZANBREL_CLI_PATH, "--port", second.LinkPath(), "--report", report});
  a.Input("expect Idling\nquit\n");
  b.Input("expect Idling\nsleep 500\nquit\n");
  EXPECT_EQ(a.Wait(), 0) << a.Err();
  EXPECT_EQ(a.Err(), "");
  EXPECT_EQ(b.Wait(), 0) << b.Err();
  EXPECT_EQ(b.Err(), "");
  // The last to end is the one in place, whole.
  const ReadReport read(report);
  EXPECT_EQ(HoldsWhatJUnitReadersNeed(read, 2, 0), (Lines{"session", "expect Idling"}));
  EXPECT_EQ(read.Properties().at(0), (std::pair<std::string, std::string>("port", second.LinkPath())));
  EXPECT_TRUE(PartsBeside(report).empty());
  std::remove(report.c_str());
}

// A client killed outright leaves nothing of its report beside the path: its spools are no files of
// the folder's, and the part is made only at the end. The report before it stays as it was.
TEST(ClientReport, AKilledClientLeavesNothingBehind) {
  SimProcess sim;
  const std::string report = testing::TempDir() + "/client-killed-" + std::to_string(getpid()) + ".xml";
  std::ofstream(report) << "the run before";
  Program client({ZANBREL_CLI_PATH, "--port", sim.LinkPath(), "--report", report});
  client.Input("expect Idling\n");
  ASSERT_TRUE(client.WaitForOut(kIdling));
  client.Kill();
  EXPECT_TRUE(PartsBeside(report).empty());
  EXPECT_EQ(ReadFile(report), "the run before");
  std::remove(report.c_str());
}

// A script saved by a Windows editor: its byte order mark is skipped; UTF-16 is refused at once with the
// reason, and so ends the run with 5.
TEST(ClientInput, AByteOrderMarkIsSkippedAndUtf16IsRefusedAtOnce) {
  {
    SimProcess sim;
    Program client({ZANBREL_CLI_PATH, "--port", sim.LinkPath()});
    client.Input(
        "\xEF\xBB\xBF"
        "expect Idling 5000\r\nquit\r\n");
    EXPECT_EQ(client.Wait(), 0) << client.Err();
    EXPECT_EQ(client.Err(), "");
  }
  for (const std::string& input : {std::string("\xFF\xFE"
                                               "e\0x\0p\0",
                                               8),
                                   std::string("e\0x\0p\0e\0c\0t\0\n", 13)}) {
    SimProcess sim;
    Program client({ZANBREL_CLI_PATH, "--port", sim.LinkPath()});
    client.Input(input);
    client.CloseInput();
    EXPECT_EQ(client.Wait(), cli::kExitInputRefused);
    EXPECT_EQ(client.Err(), "zanbrel-cli: the input is UTF-16 text; give the commands as UTF-8\n");
  }
}

// A second client on the port the first one holds is told which program that is, by name and pid.
TEST_F(Client, ASecondClientOnAHeldPortIsToldTheHoldersNameAndPid) {
  Program first(Args());
  first.Input("expect Idling\n");
  ASSERT_TRUE(first.WaitForOut(kIdling)) << first.Out();
  Program second(Args());
  EXPECT_EQ(second.Wait(), 2);
  // The simulator holds the pseudo-terminal too (its device side), and is named beside the client, by
  // process id.
  std::map<pid_t, std::string> holders = {{first.Pid(), "zanbrel-cli"}, {sim.Pid(), "id003-sim"}};
  std::string named;
  for (const auto& [pid, program] : holders)
    named += (named.empty() ? "" : ", ") + program + " (pid " + std::to_string(pid) + ")";
  const std::string said = second.Err();
  EXPECT_EQ(said.substr(0, said.find(';')),
            "Ошибка подключения!!!\n" + sim.LinkPath() + ": in use by another program: " + named + "\n");
  EXPECT_EQ(second.Out(), "");
  first.Input("quit\n");
  EXPECT_EQ(first.Wait(), 0) << first.Err();
}

TEST_F(Client, EachCommandSendsItsButtonsFrameAndTheEndOfInputDisconnects) {
  Program client(Args());
  client.Input("stack2\nreturn\nhold\nwait\ninhibit\nuninhibit\ndisconnect\nconnect\n");
  client.CloseInput();
  ASSERT_EQ(client.Wait(), 0) << client.Err();
  EXPECT_EQ(client.Err(), "");
  Lines expected = kConnect;
  expected.insert(expected.end(), {hostframe::kStack2, hostframe::kReturn, hostframe::kHold, hostframe::kWait,
                                   hostframe::kInhibitOn, hostframe::kInhibitOff});
  expected.insert(expected.end(), kConnect.begin(), kConnect.end());
  EXPECT_EQ(NotPolls(sim.HostFrames()), expected);
  // A header after each connect.
  const std::string out = client.Out();
  EXPECT_NE(out.find("# Channel 08 - 2000\n"), out.rfind("# Channel 08 - 2000\n"));
}

TEST_F(Client, SleepLetsThePollsGoOnAndAnExpectThatTimesOutEndsWithOne) {
  struct Case {
    const char* input;
    int status;
    const char* error;
  };
  const Case cases[] = {
      {"sleep 1000\n", 0, ""},
      {"expect Никогда 300\nstack1\n", 1, "zanbrel-cli: expect: \"Никогда\" not seen within 300 ms\n"},
      // The line that met an expect is not there for the next one.
      {"expect Power Up\nexpect Power Up 1500\nstack1\n", 1,
       "zanbrel-cli: expect: \"Power Up\" not seen within 1500 ms\n"},
  };
  for (const Case& c : cases) {
    SimProcess device;
    const std::size_t before = device.HostFrames().size();
    Program client({ZANBREL_CLI_PATH, "--port", device.LinkPath()});
    client.Input(c.input);
    client.CloseInput();
    EXPECT_EQ(client.Wait(), c.status) << c.input;
    EXPECT_EQ(client.Err(), c.error) << c.input;
    const Lines frames = device.HostFrames();
    EXPECT_EQ(NotPolls(Lines(frames.begin() + static_cast<long>(before), frames.end())), kConnect) << c.input;
    if (c.status == 0) {
      // One status poll in the connect, then one every 200 ms through the second's sleep.
      EXPECT_GE(std::count(frames.begin(), frames.end(), kStatus), 4) << c.input;
    }
  }
}

// So is a button command while disconnected: with no port open it would send nothing.
TEST_F(Client, UnknownCommandsBadArgumentsAndButtonsWhileDisconnectedAreNamedAndSendNothing) {
  Program client(Args());
  client.Input("dance\nsleep soon\nexpect\nstack1 now\nconnect\ndisconnect\nstack1\nreturn\ninhibit\nquit\n");
  // The lines that are no command make the run fail, with a status of its own.
  ASSERT_EQ(client.Wait(), cli::kExitInputRefused);
  EXPECT_EQ(client.Err(),
            "zanbrel-cli: unknown command: dance\n"
            "zanbrel-cli: sleep: give a wait in milliseconds, 0 to 86400000: sleep soon\n"
            "zanbrel-cli: expect: give the text to wait for: expect\n"
            "zanbrel-cli: stack1 takes no argument: stack1 now\n"
            "zanbrel-cli: connect: already connected\n"
            "zanbrel-cli: stack1: not connected\n"
            "zanbrel-cli: return: not connected\n"
            "zanbrel-cli: inhibit: not connected\n"
            "zanbrel-cli: 4 input lines refused\n");
  EXPECT_EQ(NotPolls(sim.HostFrames()), kConnect);
}

TEST_F(Client, ASignalDisconnectsAndEndsWithItsNumberPlus128) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    Program client(Args());
    ASSERT_TRUE(client.WaitForOut("# Channel 08"));
    client.Signal(signal);
    EXPECT_EQ(client.Wait(5s), 128 + signal);
    EXPECT_EQ(client.Err(), "");
  }
}

// A signal in the connect's pause after its first poll (the wrong port picked): the client ends at
// once with 128 + N, and the device heard that poll alone: no reset, no version requests, no inhibit
// off that would let it take bills.
TEST(ClientSignal, ASignalInTheConnectEndsItBeforeItsNextFrame) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    SimProcess sim;
    Program client({ZANBREL_CLI_PATH, "--port", sim.LinkPath()});
    client.Input("expect Never 60000\n");
    for (int i = 0; i < 500 && sim.HostFrames().empty(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(sim.HostFrames().size(), 1u);  // the first poll; the connect pauses a second after it
    client.Signal(signal);
    const auto signalled = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Wait(10s), 128 + signal);
    const auto took = std::chrono::steady_clock::now() - signalled;
    std::printf("[ figures ] signal in the connect to its end: %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_LT(took, 900ms);  // the rest of the pause and six exchanges would take longer
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sim.HostFrames(), Lines{kStatus});
  }
}

// A pulled adapter: said at once, disconnected without another frame, status 3 within a second.
// While polling, or in the connect's pause after its first poll (the start): the same end.
TEST(ClientLost, ALostPortIsSaidAndEndsWithThree) {
  for (const bool polling : {true, false}) {
    SCOPED_TRACE(polling ? "polling" : "in the connect");
    SimProcess sim;
    const std::string trace = testing::TempDir() + "/lost-" + std::to_string(getpid()) + ".trace";
    std::remove(trace.c_str());
    const std::string report = trace + ".xml";
    Program client({ZANBREL_CLI_PATH, "--port", sim.LinkPath(), "--trace", trace, "--report", report});
    client.Input("expect Never 60000\n");
    if (polling) {
      ASSERT_TRUE(client.WaitForOut(kIdling));
    } else {
      for (int i = 0; i < 500 && sim.HostFrames().empty(); ++i) std::this_thread::sleep_for(10ms);
      ASSERT_EQ(sim.HostFrames().size(), 1u);  // the first poll; the connect pauses a second after it
    }
    sim.Send("unplug");
    const auto unplugged = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Wait(10s), cli::kExitPortLost);
    const auto took = std::chrono::steady_clock::now() - unplugged;
    std::printf("[ figures ] lost port to status 3: %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    const std::string reason = "the device is gone or failed (cable pulled?)";
    EXPECT_NE(client.Out().find("# Port lost: " + sim.LinkPath() + ": " + reason + "\n"), std::string::npos)
        << client.Out();
    EXPECT_EQ(client.Err(), "Порт потерян!!!\n" + sim.LinkPath() + ": " + reason + "\n");
    const Lines lines = SplitLines(ReadFile(trace));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(24), "LOST " + reason);
    // The report is written at this end as at any other.
    EXPECT_NE(ReadFile(report).find("<testsuite name=\"zanbrel-cli\""), std::string::npos);
    std::remove(trace.c_str());
    std::remove(report.c_str());
  }
}

// A network serial server that goes away mid-session is a lost port, as a pulled adapter is.
TEST(ClientLost, TheNetworkServerGoneIsALostPort) {
  SimProcess sim;
  Ser2netProcess server(sim.DevicePath());
  Program client({ZANBREL_CLI_PATH, "--port", server.Name()});
  client.Input("expect Never 60000\n");
  ASSERT_TRUE(client.WaitForOut(kIdling));
  server.Stop();
  EXPECT_EQ(client.Wait(10s), cli::kExitPortLost);
  EXPECT_NE(client.Out().find("# Port lost: " + server.Name() + ": "), std::string::npos) << client.Out();
}

// --reconnect: the same port tried every second; once back, connected again as Connect does, and the
// script goes on: a bill's road on the device that came back.
TEST_F(Client, WithReconnectTheScriptGoesOnOnTheDeviceThatCameBack) {
  Program client(Args({"--reconnect"}));
  // The second expect runs its time through the loss and is met on the device that came back.
  client.Input("expect Idling\nexpect \"деноминация 02\" 30000\nstack1\nexpect Stacked\nquit\n");
  ASSERT_TRUE(client.WaitForOut(kIdling));
  sim.Send("unplug");
  ASSERT_TRUE(client.WaitForOut("# Port lost: "));
  std::this_thread::sleep_for(1500ms);  // tried, and not there yet
  EXPECT_EQ(client.Out().find("# Port back"), std::string::npos);
  sim.Send("replug");
  ASSERT_TRUE(client.WaitForOut("# Port back: " + sim.LinkPath() + "\n"));
  const auto idleAgain = [&client] {
    const std::string out = client.Out();
    // The connect's reset is over (the first status after it may still be the old one).
    const auto header = out.find("# Channel 08", out.find("# Port back"));
    return header != std::string::npos && out.find(kIdling, header) != std::string::npos;
  };
  for (int i = 0; i < 500 && !idleAgain(); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(idleAgain());
  sim.Send("insert 2");
  EXPECT_EQ(client.Wait(), 0) << client.Err();
  EXPECT_EQ(client.Err(),
            "Порт потерян!!!\n" + sim.LinkPath() + ": the device is gone or failed (cable pulled?)\n");
  const std::string out = client.Out();
  const auto back = out.find("# Port back: ");
  EXPECT_LT(out.find("# Port lost: "), back);
  // Connected again as Connect does: the start-up and the device's header once more, after "back".
  EXPECT_NE(out.find(logline::kCurrencyAssign, back), std::string::npos);
  EXPECT_NE(out.find("# Channel 08 - 2000", back), std::string::npos);
  EXPECT_NE(out.find(kEscrow2, back), std::string::npos);
  EXPECT_NE(out.find(logline::kStacked, back), std::string::npos);
  const Lines frames = NotPolls(sim.HostFrames());
  EXPECT_EQ(std::count(frames.begin(), frames.end(), hostframe::kStack1), 1);
}

// A reconnect that finds another device: the report keeps each device's versions and channels in turn,
// and the plain properties are the last one's.
TEST(ClientReport, EachDeviceOfTheRunIsKept) {
  const std::string base = testing::TempDir() + "/client-devices-" + std::to_string(getpid());
  const std::string link = base + ".com1", report = base + ".xml";
  auto first = std::make_unique<SimProcess>(std::vector<std::string>{"--link", link});
  Program client({ZANBREL_CLI_PATH, "--port", link, "--reconnect", "--report", report});
  client.Input("expect Idling\n");
  ASSERT_TRUE(client.WaitForOut(kIdling));
  first.reset();  // the device goes
  // 41 bytes, the whole text: a shorter one is followed by its answer's check bytes.
  std::string other = "OTHER V2";
  other.resize(41, ' ');
  SimProcess second({"--link", link, "--software", other, "--boot", "B200", "--channel", "1=5"});
  ASSERT_TRUE(client.WaitForOut("# Program: OTHER V2"));
  ASSERT_TRUE(client.WaitForCount(kIdling, 2));
  client.Input("quit\n");
  EXPECT_EQ(client.Wait(), 0) << client.Err();
  const Named properties = ReadReport(report).Properties();
  const auto value = [&properties](const std::string& name) {
    for (const auto& [key, v] : properties)
      if (key == name) return v;
    return std::string("(none)");
  };
  EXPECT_EQ(value("software"), other);
  EXPECT_EQ(value("boot"), "B200");
  EXPECT_EQ(value("channel.01"), "50");
  EXPECT_EQ(value("device.1.software"), "ZNB-8(RUB)-SIM V1.23 ID003 2024-01-15");
  EXPECT_EQ(value("device.1.channel.01"), "10");
  EXPECT_EQ(value("device.2.software"), other);
  EXPECT_EQ(value("device.2.boot"), "B200");
  EXPECT_EQ(value("device.3.software"), "(none)");
  std::remove(report.c_str());
  std::remove(link.c_str());
}

// With --reconnect, a port whose name is there again but is no device's line (/dev/null, a folder) is
// not taken, and the client says why once while it goes on trying, and once more after the port was
// back and lost again. The same device back says nothing more; another one (other versions) is said.
TEST(ClientReconnect, APortThereButNotTakenSaysWhyOnceAndAnotherDeviceIsSaid) {
  SimProcess sim, other{{"--boot", "B999"}};
  const std::string port = testing::TempDir() + "/reconnect-" + std::to_string(getpid());
  const std::string folder = port + ".d";
  std::remove(port.c_str());
  ASSERT_EQ(symlink(sim.LinkPath().c_str(), port.c_str()), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const auto pointAt = [&port](const std::string& target) {
    std::remove(port.c_str());
    ASSERT_EQ(symlink(target.c_str(), port.c_str()), 0);
  };
  const std::string notTaken = "# Port not taken: " + port + ": not a terminal device\n";
  Program client({ZANBREL_CLI_PATH, "--port", port, "--reconnect"});
  client.Input("expect Never 60000\n");
  ASSERT_TRUE(client.WaitForOut(kIdling));
  int round = 0;
  for (const std::string& instead : {std::string("/dev/null"), folder}) {
    SCOPED_TRACE(instead);
    ++round;
    sim.Send("unplug");
    ASSERT_TRUE(client.WaitForCount("# Port lost: ", round));
    pointAt(instead);
    ASSERT_TRUE(client.WaitForCount(notTaken, round));
    std::this_thread::sleep_for(2100ms);  // tried twice more: not said again
    EXPECT_TRUE(client.WaitForCount(notTaken, round, 50ms));
    EXPECT_FALSE(client.WaitForCount(notTaken, round + 1, 50ms));
    pointAt(sim.LinkPath());
    sim.Send("replug");
    ASSERT_TRUE(client.WaitForCount("# Port back: " + port + "\n", round));
    ASSERT_TRUE(client.WaitForCount("# Boot: B102\n", round + 1));  // the connect is over
  }
  EXPECT_EQ(client.Out().find("# Another device"), std::string::npos);
  sim.Send("unplug");
  ASSERT_TRUE(client.WaitForCount("# Port lost: ", 3));
  pointAt(other.LinkPath());
  ASSERT_TRUE(client.WaitForCount("# Port back: " + port + "\n", 3));
  ASSERT_TRUE(client.WaitForOut("# Boot: B999"));
  EXPECT_NE(
      client.Out().find("# Another device: its versions differ from the one before (Boot: B102, Program: "
                        "ZNB-8(RUB)-SIM V1.23 ID003 2024-01-15)\n"),
      std::string::npos)
      << client.Out();
  client.Signal(SIGTERM);
  EXPECT_EQ(client.Wait(10s), 128 + SIGTERM);
  std::remove(port.c_str());
  rmdir(folder.c_str());
}

// A full disk under the log: said on standard error with the file and the reason, disconnected, 4.
TEST_F(Client, AFailedRecordWriteIsSaidAndEndsWithFour) {
  SmallDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  disk.Fill(0);
  const std::string log = disk.Path("bench.log");
  // The report lies elsewhere, and is written at this end as at any other.
  const std::string report = testing::TempDir() + "/full-disk-" + std::to_string(getpid()) + ".xml";
  std::remove(report.c_str());
  Program client(Args({"--log", log, "--report", report}));
  client.Input("sleep 1000\nquit\n");
  EXPECT_EQ(client.Wait(), cli::kExitRecordFailed);
  EXPECT_EQ(client.Err(),
            "zanbrel-cli: cannot write the log file " + log + ": " + std::strerror(ENOSPC) + "\n");
  EXPECT_NE(client.Out().find(logline::kPowerUp), std::string::npos);
  EXPECT_NE(ReadFile(report).find("<testsuite name=\"zanbrel-cli\""), std::string::npos);
  std::remove(report.c_str());
}

// --port takes the names of the window's port list: the list is read as the operator opens it.
class ClientPort : public MainWindowTest {
 protected:
  SimProcess sim;
};

TEST_F(ClientPort, AListedNameIsChosenFromTheListAndOpenedByItsPath) {
  Main->ListPorts = [this] { return std::vector<comm::SerialPort>{{"ttyUSB0", sim.LinkPath()}}; };
  Main->ChoosePort("ttyUSB0");
  EXPECT_EQ(Main->ComboBox1->Items.Lines(), (Lines{"COM1", "COM2", "ttyUSB0"}));
  EXPECT_EQ(Main->ComboBox1->Text(), "ttyUSB0");
  Main->ConButton->Click();
  EXPECT_TRUE(Main->Connected);
  EXPECT_EQ(NotPolls(sim.HostFrames()), kConnect);

  // COM1 stays an item of its own; a name the list does not hold becomes one.
  Main->ConButton->Click();
  Main->ChoosePort("COM1");
  EXPECT_EQ(Main->ComboBox1->Text(), "COM1");
  Main->ChoosePort("ttyACM7");
  EXPECT_EQ(Main->ComboBox1->Items.Lines(), (Lines{"COM1", "COM2", "ttyUSB0", "ttyACM7"}));
  EXPECT_EQ(Main->ComboBox1->Text(), "ttyACM7");
}

// --list prints the list the window offers: COM1 and COM2, then each port with what is known of it.
TEST_F(ClientPort, TheListIsEachItemsNameATabAndWhatIsKnownOfItsDevice) {
  Main->ListPorts = [this] {
    return std::vector<comm::SerialPort>{
        {"ttyACM0", sim.LinkPath(), ""},
        {"ttyUSB0", sim.LinkPath(), "FT232R USB UART (0403:6001, A50285BI)"}};
  };
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  cli::PrintPortList(*Main, out);
  std::rewind(out);
  std::string printed;
  for (int c; (c = std::fgetc(out)) != EOF;) printed += static_cast<char>(c);
  std::fclose(out);
  EXPECT_EQ(printed, "COM1\t\nCOM2\t\nttyACM0\t\nttyUSB0\tFT232R USB UART (0403:6001, A50285BI)\n");
  EXPECT_TRUE(sim.HostFrames().empty());  // nothing opened, nothing sent
}

TEST(ClientStart, APortOrAFileThatCannotBeOpenedEndsWithTwoAndNothingOnStdout) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--port", "/nonexistent/zanbrel-port"},
       "Ошибка подключения!!!\n/nonexistent/zanbrel-port: no such device\n"},
      {{"--port", "COM7"}, "Ошибка подключения!!!\nCOM7: not a port name the tool offers (COM1, COM2)\n"},
      {{"--port", "no/such/zanbrel-port"}, "Ошибка подключения!!!\nno/such/zanbrel-port: no such device\n"},
      {{"--port", "COM1", "--log", "/nonexistent/zanbrel/log.txt"},
       "zanbrel-cli: cannot open the log file /nonexistent/zanbrel/log.txt: No such file or directory\n"},
      {{"--port", "COM1", "--report", "/nonexistent/zanbrel/report.xml"},
       "zanbrel-cli: cannot open the report file /nonexistent/zanbrel/report.xml: No such file or "
       "directory\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {ZANBREL_CLI_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ScopedEnv com1{"ZANBREL_COM1", "/nonexistent/zanbrel-com1"};
    Program client(args);
    EXPECT_EQ(client.Wait(), 2) << c.error;
    EXPECT_EQ(client.Err(), c.error);
    EXPECT_EQ(client.Out(), "");
  }
  // A start that fails leaves no empty file it created; a file that was there stays.
  const std::string fresh = testing::TempDir() + "/start-" + std::to_string(getpid()) + ".log";
  const std::string kept = fresh + ".kept";
  std::remove(fresh.c_str());
  std::ofstream(kept).flush();
  for (const std::string& log : {fresh, kept}) {
    Program client({ZANBREL_CLI_PATH, "--port", "/nonexistent/zanbrel-port", "--log", log});
    EXPECT_EQ(client.Wait(), 2);
  }
  EXPECT_FALSE(std::ifstream(fresh).good());
  EXPECT_TRUE(std::ifstream(kept).good());
  std::remove(kept.c_str());
}

TEST(ClientStart, ABadOptionGivesTheUsageAndTwo) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--bogus"},
                                             {"--port"},
                                             {"--log", "x.txt"},
                                             {"--port", "COM1", "--trace"},
                                             {"--port="},
                                             {"COM1"},
                                             {"--port", "COM1", "--port", "COM2"},
                                             {"--port", "COM1", "--reconnect", "--reconnect"}}) {
    std::vector<std::string> argv = {ZANBREL_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    Program client(argv);
    EXPECT_EQ(client.Wait(), 2) << args[0];
    EXPECT_NE(client.Err().find("Usage: zanbrel-cli --port PORT [--log FILE] [--trace FILE]"),
              std::string::npos);
    EXPECT_EQ(client.Out(), "");
  }
}

TEST(ProgramStart, HelpVersionAndARefusedFileNeedNoDisplay) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // its beginning
    std::string err;
  };
  const Case cases[] = {
      {{ZANBREL_PATH, "--version"}, 0, "zanbrel 1.0.0\n", ""},
      {{ZANBREL_PATH, "--help"}, 0, "Usage: zanbrel [--port PORT] [--log FILE] [--trace FILE]\n", ""},
      {{ZANBREL_PATH, "--trace", "/nonexistent/zanbrel/trace.txt"},
       2,
       "",
       "zanbrel: cannot open the trace file /nonexistent/zanbrel/trace.txt: No such file or directory\n"},
      {{ZANBREL_PATH, "--log"}, 2, "", "zanbrel: --log needs a value\n\nUsage: zanbrel"},
      {{ZANBREL_PATH, "--log", "a.log", "--log=b.log"},
       2,
       "",
       "zanbrel: --log is given twice\n\nUsage: zanbrel"},
      {{ZANBREL_PATH, "--trace", "/dev/null"},
       2,
       "",
       "zanbrel: cannot open the trace file /dev/null: a device (a terminal, a serial port or the console), "
       "not a "
       "file\n"},
      {{ZANBREL_CLI_PATH, "--version"}, 0, "zanbrel-cli 1.0.0\n", ""},
      {{ZANBREL_CLI_PATH, "--help"},
       0,
       "Usage: zanbrel-cli --port PORT [--log FILE] [--trace FILE] [--report FILE] [--acceptance FILE] "
       "[--reconnect]\n",
       ""},
      {{ZANBREL_CLI_PATH, "--list"}, 0, "COM1\t\nCOM2\t\n", ""},
  };
  for (const Case& c : cases) {
    Program program(c.args, false);
    EXPECT_EQ(program.Wait(), c.status) << c.args[1];
    EXPECT_EQ(program.Out().substr(0, c.out.size()), c.out);
    EXPECT_EQ(program.Err().substr(0, c.err.size()), c.err);
    if (c.err.empty()) {
      EXPECT_EQ(program.Err(), "");
    }
  }
}

// The same device script for the client and for the window's logic: the client prints what the log shows,
// on a local port and through a network serial port (ser2net on 127.0.0.1 in front of the simulator).
// Each run is against a live device whose answers a loaded machine can make late, and a late answer
// changes the log; so the pair of runs is tried up to three times. A client that printed anything but
// the log would differ every time.
class ClientAndWindow : public testing::TestWithParam<bool> {
 protected:
  // The port for a simulator: its link, or ser2net in front of it.
  std::string PortFor(const SimProcess& sim) {
    if (!GetParam()) return sim.LinkPath();
    server = std::make_unique<Ser2netProcess>(sim.DevicePath());
    return server->Name();
  }
  std::unique_ptr<Ser2netProcess> server;
};

TEST_P(ClientAndWindow, TheClientsOutputIsTheWindowsLogOnTheSameDeviceScript) {
  const std::string script = testing::TempDir() + "/bill-script-" + std::to_string(getpid()) + ".txt";
  std::ofstream(script) << "wait 4000\ninsert 2\n";

  const auto client = [this, &script] {
    SimProcess sim({"--script", script});
    Program program({ZANBREL_CLI_PATH, "--port", PortFor(sim)});
    program.Input("expect Escrow\nstack1\nexpect Idling\nquit\n");
    EXPECT_EQ(program.Wait(), 0) << program.Err();
    return program.LogLines();
  };
  const auto window = [this, &script] {
    SimProcess sim({"--script", script});
    Application->UnshownMessages.clear();
    Application->CreateForm(Main);
    Main->ChoosePort(PortFor(sim));
    Pacer pacer;
    const auto pollUntil = [&pacer](const std::string& text) {
      return pacer.Until(
          [&text] {
            const Lines& log = Main->Memo1->Lines.Lines();
            return !log.empty() && log.back().find(text) != std::string::npos;
          },
          100);
    };
    Main->ConButton->Click();
    if (pollUntil("Escrow")) {
      Main->AcceptButton1->Click();
      pollUntil("Idling");
    }
    Main->ConButton->Click();
    const Lines logged = Main->Memo1->Lines.Lines();
    delete Main;
    Main = nullptr;
    return logged;
  };

  Lines printed, logged;
  for (int attempt = 0; attempt < 3; ++attempt) {
    printed = client();
    logged = window();
    if (printed == logged) break;
  }
  EXPECT_EQ(printed, logged);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), kIdling);
}

// The acceptance file read back: its header, then each line's fields.
struct AcceptanceFile {
  explicit AcceptanceFile(const std::string& path) {
    const Lines lines = SplitLines(ReadFile(path));
    if (lines.empty()) return;
    header = lines[0];
    for (auto line = lines.begin() + 1; line != lines.end(); ++line) {
      Lines fields;
      std::istringstream in(*line + ",");
      for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
      notes.push_back(fields);
    }
  }
  std::string header;
  std::vector<Lines> notes;
};

const std::string kAcceptanceHeader =
    "note,start,channel,outcome,reason,to_escrow_ms,to_decision_ms,to_credit_ms,to_ready_ms";

// The simulator's own trace: the time of the first answer with status `code` at or after `from` (ms).
double FirstAnswer(const std::vector<TraceLine>& trace, std::uint8_t code, double from) {
  for (const TraceLine& line : trace)
    if (line.who == "dev" && line.kind.empty() && line.bytes.size() > 2 && line.bytes[2] == code &&
        line.ms >= from)
      return line.ms;
  ADD_FAILURE() << "no answer " << wire::HexByte(code) << "h after " << from;
  return from;
}

// A run of notes with known outcomes on the simulator: stacked, returned by the host, rejected for two
// reasons, inserted while inhibited, a failure in escrow, a port lost with a note in escrow. The
// acceptance file has each note's road; its times are the simulator's own within the poll period; the
// report has the counts, the first-pass rate, the percentiles and the method.
TEST_F(Client, TheAcceptanceFileHoldsEachNotesRoadAsTheDeviceReportedIt) {
  const std::string base = testing::TempDir() + "/client-acceptance-" + std::to_string(getpid());
  const std::string csv = base + ".csv", report = base + ".xml";
  std::remove(csv.c_str());
  std::remove(report.c_str());
  Program client(Args({"--acceptance", csv, "--report", report}));
  client.Input(
      "expect Escrow 15000\nstack1\nexpect Idling\n"
      "expect Escrow 15000\nreturn\nexpect Idling\n"
      "expect 17h+75h 15000\nexpect Idling\nexpect 17h+77h 15000\nexpect Idling\n"
      "inhibit\nexpect 17h+79h 15000\nuninhibit\nexpect Idling\n"
      "expect 49h+A2h 15000\nexpect Idling 15000\nexpect Never 60000\n");
  // The simulator's part, each once the device idles again (or is inhibited) after the one before.
  struct Step {
    const std::string& after;
    int count;
    const char* command;
  };
  const std::string failure = logline::For(0x49, 0xA2);
  const Step steps[] = {{kIdling, 1, "insert 2"},           {kIdling, 2, "insert 3"},
                        {kIdling, 3, "reject 75"},          {kIdling, 4, "reject 77"},
                        {logline::kInhibit, 1, "insert 1"}, {kIdling, 6, "insert 4"},
                        {logline::Escrow(4), 1, "fail A2"}, {failure, 1, "clear"},
                        {kIdling, 7, "insert 5"},           {logline::Escrow(5), 1, "unplug"}};
  for (const Step& step : steps) {
    ASSERT_TRUE(client.WaitForCount(step.after, step.count)) << step.command << "\n" << client.Out();
    ASSERT_TRUE(sim.Send(step.command));
  }
  ASSERT_EQ(client.Wait(), cli::kExitPortLost) << client.Err();

  const AcceptanceFile file(csv);
  EXPECT_EQ(file.header, kAcceptanceHeader);
  ASSERT_EQ(file.notes.size(), 7u) << ReadFile(csv);
  // note, channel, outcome, reason; which times are there
  const Lines expected[] = {{"1", "2", "stacked", "", "1111"},   {"2", "3", "returned", "", "1100"},
                            {"3", "", "rejected", "75", "0000"}, {"4", "", "rejected", "77", "0000"},
                            {"5", "", "rejected", "79", "0000"}, {"6", "4", "failed", "A2", "1000"},
                            {"7", "5", "cut", "", "1000"}};
  std::string before;
  for (std::size_t i = 0; i < file.notes.size(); ++i) {
    const Lines& note = file.notes[i];
    SCOPED_TRACE("note " + std::to_string(i + 1));
    ASSERT_EQ(note.size(), 9u);
    EXPECT_EQ((Lines{note[0], note[2], note[3], note[4]}),
              (Lines{expected[i][0], expected[i][1], expected[i][2], expected[i][3]}));
    EXPECT_TRUE(std::regex_match(note[1], kStamp)) << note[1];
    EXPECT_LT(before, note[1]);
    before = note[1];
    for (std::size_t t = 0; t < 4; ++t) {
      EXPECT_EQ(!note[5 + t].empty(), expected[i][4][t] == '1') << t;
      if (!note[5 + t].empty()) {
        EXPECT_TRUE(std::regex_match(note[5 + t], std::regex(R"(\d+)"))) << note[5 + t];
      }
    }
  }

  // The times against the simulator's trace, each answer stamped as it went out: within a poll period.
  const std::vector<TraceLine> trace = sim.Trace();
  const auto ms = [&file](std::size_t note, std::size_t time) {
    return std::stod(file.notes[note][5 + time]);
  };
  constexpr double kPoll = 200;
  double from = 0;
  for (const std::size_t note : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{6}}) {
    SCOPED_TRACE("note " + std::to_string(note + 1));
    const double accepting = FirstAnswer(trace, 0x12, from);
    const double escrow = FirstAnswer(trace, 0x13, accepting);
    EXPECT_NEAR(ms(note, 0), escrow - accepting, kPoll);
    if (note <= 1) {
      const double decision = FirstAnswer(trace, 0x50, escrow);
      EXPECT_NEAR(ms(note, 1), decision - escrow, kPoll);
      if (note == 0) {
        const double credit = FirstAnswer(trace, 0x15, decision);
        const double ready = FirstAnswer(trace, 0x11, credit);
        EXPECT_NEAR(ms(note, 2), credit - decision, kPoll);
        EXPECT_NEAR(ms(note, 3), ready - credit, kPoll);
      }
    }
    if (note == 6) break;  // the port lost: the device never idles again
    from = FirstAnswer(trace, 0x11, escrow);
    // Past the three rejects: each ends when the device idles again.
    for (int reject = 0; note == 1 && reject < 3; ++reject)
      from = FirstAnswer(trace, 0x11, FirstAnswer(trace, 0x17, from));
  }

  // The report: the counts per channel and in total, the rate over every insertion, the times' median
  // and 95th percentile (of four values: the second and the fourth), and the method.
  const Named properties = ReadReport(report).Properties();
  const auto value = [&properties](const std::string& name) {
    for (const auto& [key, said] : properties)
      if (key == name) return said;
    return std::string("(none)");
  };
  const Named counts = {{"notes", "7"},
                        {"notes.escrowed", "4"},
                        {"notes.stacked", "1"},
                        {"notes.returned", "1"},
                        {"notes.rejected", "3"},
                        {"notes.rejected.75", "1"},
                        {"notes.rejected.77", "1"},
                        {"notes.rejected.79", "1"},
                        {"notes.failed", "1"},
                        {"notes.failed.A2", "1"},
                        {"notes.cut", "1"},
                        {"notes.first_pass_percent", "57.1"},
                        {"notes.channel.02", "1"},
                        {"notes.channel.02.stacked", "1"},
                        {"notes.channel.03.returned", "1"},
                        {"notes.channel.04.failed.A2", "1"},
                        {"notes.channel.05.cut", "1"},
                        {"notes.channel.01", "(none)"}};
  for (const auto& [name, said] : counts) EXPECT_EQ(value(name), said) << name;
  std::vector<int> toEscrow;
  for (const std::size_t note : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{6}})
    toEscrow.push_back(std::stoi(file.notes[note][5]));
  std::sort(toEscrow.begin(), toEscrow.end());
  EXPECT_EQ(value("notes.to_escrow_ms.median"), std::to_string(toEscrow[1]));
  EXPECT_EQ(value("notes.to_escrow_ms.p95"), std::to_string(toEscrow[3]));
  EXPECT_EQ(value("notes.to_credit_ms.median"), file.notes[0][7]);
  EXPECT_EQ(value("notes.channel.03.to_decision_ms.p95"), file.notes[1][6]);
  for (const auto& [name, said] : decode::MethodLines()) EXPECT_EQ(value(name), said) << name;
  EXPECT_TRUE(PartsBeside(csv).empty());
  std::remove(csv.c_str());
  std::remove(report.c_str());
}

// The acceptance file as the report is: on a full disk said and lost (the run ends with 4, the report
// says why); on SIGTERM written whole with the road on the way cut; a killed client leaves the file
// before it as it was and nothing beside it.
TEST(ClientAcceptance, IsWrittenWholeOrNotAtAll) {
  {
    SCOPED_TRACE("a full disk");
    SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    disk.Fill(0);
    SimProcess sim;
    const std::string csv = disk.Path("notes.csv");
    const std::string report = testing::TempDir() + "/acceptance-full-" + std::to_string(getpid()) + ".xml";
    Program client({ZANBREL_CLI_PATH, "--port", sim.LinkPath(), "--acceptance", csv, "--report", report});
    client.Input("sleep 300\nquit\n");
    EXPECT_EQ(client.Wait(), cli::kExitRecordFailed);
    const std::string said = "cannot write the acceptance file " + csv + ": " + std::strerror(ENOSPC);
    EXPECT_EQ(client.Err(), "zanbrel-cli: " + said + "\n");
    EXPECT_FALSE(std::ifstream(csv).good());
    EXPECT_TRUE(PartsBeside(csv).empty());
    EXPECT_EQ(HoldsWhatJUnitReadersNeed(ReadReport(report), 1, 0, 1), Lines{"session: " + said});
    std::remove(report.c_str());
  }
  const std::string csv = testing::TempDir() + "/acceptance-end-" + std::to_string(getpid()) + ".csv";
  {
    SCOPED_TRACE("SIGTERM");
    SimProcess sim;
    std::remove(csv.c_str());
    Program client({ZANBREL_CLI_PATH, "--port", sim.LinkPath(), "--acceptance", csv});
    client.Input("expect Escrow 15000\nstack2\nexpect Idling\nexpect Never 60000\n");
    ASSERT_TRUE(client.WaitForOut(kIdling));
    ASSERT_TRUE(sim.Send("insert 7"));
    ASSERT_TRUE(client.WaitForCount(kIdling, 2));
    ASSERT_TRUE(sim.Send("insert 8"));
    ASSERT_TRUE(client.WaitForOut(logline::Escrow(8)));
    client.Signal(SIGTERM);
    EXPECT_EQ(client.Wait(), 128 + SIGTERM);
    const AcceptanceFile file(csv);
    EXPECT_EQ(file.header, kAcceptanceHeader);
    ASSERT_EQ(file.notes.size(), 2u) << ReadFile(csv);
    EXPECT_EQ((Lines{file.notes[0][2], file.notes[0][3], file.notes[1][2], file.notes[1][3]}),
              (Lines{"7", "stacked", "8", "cut"}));
    EXPECT_TRUE(PartsBeside(csv).empty());
  }
  {
    SCOPED_TRACE("killed");
    SimProcess sim;
    Program client({ZANBREL_CLI_PATH, "--port", sim.LinkPath(), "--acceptance", csv});
    client.Input("expect Escrow 15000\nstack1\nexpect Never 60000\n");
    ASSERT_TRUE(client.WaitForOut(kIdling));
    ASSERT_TRUE(sim.Send("insert 1"));
    ASSERT_TRUE(client.WaitForCount(kIdling, 2));
    const std::string before = ReadFile(csv);
    client.Kill();
    EXPECT_EQ(ReadFile(csv), before);
    EXPECT_TRUE(PartsBeside(csv).empty());
  }
  std::remove(csv.c_str());
}

INSTANTIATE_TEST_SUITE_P(Port, ClientAndWindow, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("ThroughSer2net") : std::string("Local");
                         });

}  // namespace
