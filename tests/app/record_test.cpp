// The record (--log, --trace) on the window's logic against id003-sim: what the files hold, and a file
// that cannot be opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <thread>

#include "app/common/recording.h"
#include "bill_road.h"
#include "host_frames.h"
#include "log_lines.h"
#include "main_window.h"
#include "pacer.h"
#include "pty_pair.h"
#include "record/record.h"
#include "record/whole_file.h"
#include "sim_process.h"

namespace {

using wire::Frame;
using wire::Hex;

using Lines = std::vector<std::string>;

using logline::kIdling;

Lines ReadLines(const std::string& path) {
  Lines lines;
  std::ifstream file(path, std::ios::binary);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// "YYYY-MM-DD HH:MM:SS.mmm " and the rest; fails the test when the stamp is not there.
std::string AfterStamp(const std::string& line) {
  static const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
  EXPECT_TRUE(std::regex_search(line, stamp)) << line;
  return line.size() > 24 ? line.substr(24) : std::string();
}

Lines AfterStamps(const Lines& lines) {
  Lines texts;
  for (const std::string& line : lines) texts.push_back(AfterStamp(line));
  return texts;
}

TEST(RecordFile, AppendsStampedLinesAndNeverTruncates) {
  const std::string path = testing::TempDir() + "/record-append.txt";
  std::remove(path.c_str());
  for (const char* text : {"first run", "second run"}) {
    record::RecordFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(path, reason)) << reason;
    file.Write(text);
    // Written through at once: another reader sees the line while the file is still open.
    EXPECT_EQ(ReadLines(path).back().substr(24), text);
  }
  EXPECT_EQ(AfterStamps(ReadLines(path)), (Lines{"first run", "second run"}));
  std::ifstream raw(path, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2);
  EXPECT_EQ(all.find('\r'), std::string::npos);
}

TEST(RecordFile, HexIsUpperCaseWithOneSpaceBetweenBytes) {
  const unsigned char bytes[] = {0xFC, 0x05, 0x11, 0x27, 0x56, 0x0a};
  EXPECT_EQ(record::HexBytes(bytes, sizeof bytes), "FC 05 11 27 56 0A");
  EXPECT_EQ(record::HexBytes(bytes, 0), "");
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// A reader finds the file that was there until the new one is whole, then all of it, and never the part.
TEST(WholeFile, TheContentReplacesTheFileInOneRenameOrNotAtAll) {
  const std::string path = testing::TempDir() + "/whole-" + std::to_string(getpid()) + ".xml";
  std::ofstream(path) << "the run before";
  std::ofstream(path + ".part") << "the part of a run killed before its end";
  {
    record::WholeFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(path, reason)) << reason;
    EXPECT_TRUE(Exists(path + ".part"));
    EXPECT_EQ(ReadAll(path), "the run before");
    ASSERT_TRUE(file.Finish("<testsuites/>\n", reason)) << reason;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(Exists(path + ".part"));
    EXPECT_EQ(ReadAll(path), "<testsuites/>\n");
  }
  {
    // Never finished (a program that went before its end): its part goes, the file stays as it was.
    record::WholeFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(path, reason)) << reason;
  }
  EXPECT_FALSE(Exists(path + ".part"));
  EXPECT_EQ(ReadAll(path), "<testsuites/>\n");
  std::remove(path.c_str());

  // A path that cannot take the file is refused at the open, before anything is written.
  const std::string folder = testing::TempDir();
  const std::pair<std::string, std::string> refused[] = {
      {"/nonexistent/zanbrel/report.xml", "No such file or directory"}, {folder, "Is a directory"}};
  for (const auto& [where, why] : refused) {
    record::WholeFile file;
    std::string reason;
    EXPECT_FALSE(file.Open(where, reason)) << where;
    EXPECT_EQ(reason, why);
    EXPECT_FALSE(file.IsOpen());
  }
}

TEST(Recording, AFileThatCannotBeOpenedIsNamedWithTheReason) {
  const std::string folder = testing::TempDir();
  struct Case {
    Options options;
    std::string message;
  };
  Options missing, folderAsTrace;
  missing.log = "/nonexistent/zanbrel/log.txt";
  folderAsTrace.trace = folder;
  for (const Case& c :
       {Case{missing, "cannot open the log file /nonexistent/zanbrel/log.txt: No such file or directory"},
        Case{folderAsTrace, "cannot open the trace file " + folder + ": Is a directory"}}) {
    Recording recording;
    std::string error;
    EXPECT_FALSE(recording.Open(c.options, error));
    EXPECT_EQ(error, c.message);
  }
}

// The files hear the window for as long as both are there: the window of the program goes at its exit,
// after main()'s recording, and a test's window before it; neither order may write to what is gone.
// One more tap on the line hears what the trace hears, and stops when its subscription goes.
TEST(Recording, TheWindowAndTheRecordingMayGoInEitherOrder) {
  PtyPair pty;
  ScopedEnv com1{"ZANBREL_COM1", pty.SlavePath()};
  const std::string& status = hostframe::kStatus;
  for (const bool windowFirst : {true, false}) {
    SCOPED_TRACE(windowFirst ? "the window first" : "the recording first");
    const std::string base = testing::TempDir() + "/either-" + std::to_string(getpid());
    Options options;
    options.log = base + ".log";
    options.trace = base + ".trace";
    std::remove(options.log.c_str());
    std::remove(options.trace.c_str());
    auto recording = std::make_unique<Recording>();
    std::string error;
    ASSERT_TRUE(recording->Open(options, error)) << error;
    Application->CreateForm(Main);
    recording->Attach(*Main);
    Lines tapped;
    base::Subscription tap = devlink::TapLine(
        [&tapped](devlink::Direction, const Byte* bytes, std::size_t n) { tapped.push_back(Hex(bytes, n)); });
    ASSERT_TRUE(devlink::OpenPort(*Main, "COM1").opened);

    Main->Memo1->Lines.Add(kIdling);
    Main->SendFrame(StatusRequest);
    if (windowFirst) {
      devlink::ClosePort(*Main);
      delete Main;
      Main = nullptr;
      recording.reset();
    } else {
      recording.reset();
      Main->Memo1->Lines.Add(logline::kAck);  // heard by nobody now
      Main->SendFrame(StatusRequest);         // heard by the test's tap only
      tap.Reset();
      Main->SendFrame(StatusRequest);
      devlink::ClosePort(*Main);
      delete Main;
      Main = nullptr;
    }
    EXPECT_EQ(AfterStamps(ReadLines(options.log)), Lines{kIdling});
    EXPECT_EQ(AfterStamps(ReadLines(options.trace)), Lines{"TX " + status});
    EXPECT_EQ(tapped, windowFirst ? Lines{status} : (Lines{status, status}));
    std::remove(options.log.c_str());
    std::remove(options.trace.c_str());
  }
}

class RecordRoad : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    std::remove(logPath.c_str());
    std::remove(tracePath.c_str());
    Options options;
    options.log = logPath;
    options.trace = tracePath;
    std::string error;
    ASSERT_TRUE(recording.Open(options, error)) << error;
    recording.Attach(*Main);
  }
  void TearDown() override {
    MainWindowTest::TearDown();  // the window goes before the recording it is attached to
  }

  Lines Trace() const { return AfterStamps(ReadLines(tracePath)); }
  Lines Sent() const {
    Lines sent;
    for (const std::string& line : Trace())
      if (line.rfind("TX ", 0) == 0) sent.push_back(line.substr(3));
    return sent;
  }

  // Of this process's own: ctest runs the tests side by side.
  std::string logPath = testing::TempDir() + "/road-log-" + std::to_string(getpid()) + ".txt";
  std::string tracePath = testing::TempDir() + "/road-trace-" + std::to_string(getpid()) + ".txt";
  SimProcess sim;
  ScopedEnv com1{"ZANBREL_COM1", sim.LinkPath()};
  Recording recording;
  Pacer pacer;  // polls as the timer does
};

TEST_F(RecordRoad, ABillsRoadIsInTheLogFileAndOnTheLineInTheTrace) {
  ASSERT_TRUE(ConnectAndStackABill(sim, pacer));

  // The log file: every line the log gained, as the log shows it, each after its time.
  EXPECT_EQ(AfterStamps(ReadLines(logPath)), Log());
  // The trace: every frame that went out, as the device heard them, in order.
  EXPECT_EQ(Sent(), sim.HostFrames());
  // The acknowledgement inside the decode: right after the Vend valid that was read, before any poll.
  const Lines trace = Trace();
  const auto vend = std::find(trace.begin(), trace.end(), "RX " + Hex(Frame({0x15})));
  ASSERT_NE(vend, trace.end());
  ASSERT_NE(vend + 1, trace.end());
  EXPECT_EQ(*(vend + 1), "TX " + hostframe::kAck);
  // The reads: every byte the device sent, in order, as the port returned it.
  std::string received, sent;
  for (const std::string& line : trace)
    if (line.rfind("RX ", 0) == 0) received += line.substr(3) + " ";
  for (const TraceLine& line : sim.Trace())
    if (line.who == "dev") sent += Hex(line.bytes) + " ";
  EXPECT_EQ(received, sent);
}

TEST_F(RecordRoad, AnUnknownStatusAndADamagedAnswerShowInTheTraceOnly) {
  Main->ConButton->Click();
  ASSERT_TRUE(pacer.UntilLogged(kIdling));
  const Lines logBefore = Log();

  // A status no row of the table knows: on the line, not in the log. (A late answer may share a read
  // with the next one: the answer is looked for inside the reads.)
  sim.Send("state 77");
  std::size_t from = Trace().size();
  pacer.Ticks(3);
  Lines trace = Trace();
  EXPECT_NE(std::find_if(
                trace.begin() + static_cast<long>(from), trace.end(),
                [](const std::string& line) { return line.find(Hex(Frame({0x77}))) != std::string::npos; }),
            trace.end());
  EXPECT_EQ(Log(), logBefore);

  // A damaged answer: a stray byte ahead of it, so that the read's byte 0 is not SYNC and byte 2 is the
  // answer's length byte (05h), which no row tests. The decoder takes the next whole answer for a change
  // and logs its status again; the damaged read itself adds nothing.
  sim.Send("clear");
  pacer.Ticks(2);
  const std::size_t logged = Log().size();
  sim.Send("garbage 1");
  from = Trace().size();
  pacer.Ticks(3);
  trace = Trace();
  Lines damaged;
  for (auto it = trace.begin() + static_cast<long>(from); it != trace.end(); ++it)
    if (it->rfind("RX ", 0) == 0 && it->rfind("RX " + Hex(Frame({0x11})), 0) != 0) damaged.push_back(*it);
  EXPECT_FALSE(damaged.empty()) << "no damaged answer was read";
  for (std::size_t i = logged; i < Log().size(); ++i) EXPECT_EQ(Log()[i], kIdling);

  EXPECT_EQ(AfterStamps(ReadLines(logPath)), Log());
}

}  // namespace
