// The record (--log, --trace) on the window's logic against id003-sim: what the files hold, and a file
// that cannot be opened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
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
#include "small_disk.h"

namespace {

using wire::Frame;
using wire::Hex;

using Lines = std::vector<std::string>;

using logline::kIdling;
const std::string kEscrow2 = logline::Escrow(2);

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

// The files a whole file's writing made beside it: "NAME.<its own>.part" or ".spool".
std::vector<std::string> Beside(const std::string& path) {
  std::vector<std::string> found;
  const std::filesystem::path at(path);
  for (const auto& entry : std::filesystem::directory_iterator(at.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(at.filename().string() + ".", 0) == 0) found.push_back(name);
  }
  return found;
}

// A reader finds the file that was there until the new one is whole, then all of it, and never a part;
// the spools' texts go in between the texts in order; a part another run left is never touched.
TEST(WholeFile, TheContentReplacesTheFileInOneRenameOrNotAtAll) {
  const std::string path = testing::TempDir() + "/whole-" + std::to_string(getpid()) + ".xml";
  std::ofstream(path) << "the run before";
  const std::string other = path + ".other-run.part";
  std::ofstream(other) << "the part of another run";
  {
    record::WholeFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(path, reason, 2)) << reason;
    // The spools are seen by nobody: nothing new stands beside the path.
    EXPECT_EQ(Beside(path), std::vector<std::string>{std::filesystem::path(other).filename().string()});
    EXPECT_TRUE(file.Spool(1, "b1 "));
    EXPECT_TRUE(file.Spool(0, "a1 "));
    EXPECT_TRUE(file.Spool(1, "b2 "));
    EXPECT_FALSE(file.Spool(2, "no such spool"));
    EXPECT_EQ(ReadAll(path), "the run before");
    ASSERT_TRUE(file.Finish({"<", "|", ">"}, reason)) << reason;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadAll(path), "<a1 |b1 b2 >");
  }
  EXPECT_EQ(ReadAll(other), "the part of another run");
  {
    // Never finished (a program that went before its end): nothing of it stays, the file is as it was.
    record::WholeFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(path, reason, 1)) << reason;
    EXPECT_TRUE(file.Spool(0, "lost"));
  }
  EXPECT_EQ(Beside(path).size(), 1u);
  EXPECT_EQ(ReadAll(path), "<a1 |b1 b2 >");
  {
    record::WholeFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(path, reason)) << reason;
    ASSERT_TRUE(file.Finish("<testsuites/>\n", reason)) << reason;
  }
  EXPECT_EQ(ReadAll(path), "<testsuites/>\n");
  EXPECT_EQ(Beside(path).size(), 1u);
  std::remove(path.c_str());
  std::remove(other.c_str());

  // A path that cannot take the file is refused at the open, before anything is written.
  const std::string folder = testing::TempDir();
  const std::string fifo = folder + "/whole-fifo-" + std::to_string(getpid());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<std::string, std::string> refused[] = {
      {"/nonexistent/zanbrel/report.xml", "No such file or directory"},
      {folder, "Is a directory"},
      {fifo, "a FIFO, which cannot be replaced by a whole file"},
      {"/dev/null", "a device (a terminal, a serial port or the console), not a file"}};
  for (const auto& [where, why] : refused) {
    record::WholeFile file;
    std::string reason;
    EXPECT_FALSE(file.Open(where, reason)) << where;
    EXPECT_EQ(reason, why);
    EXPECT_FALSE(file.IsOpen());
  }
  std::remove(fifo.c_str());
}

// A symbolic link is followed: the file takes its target's place and the link stays; a link to a device
// is refused as the device is.
TEST(WholeFile, ALinkIsFollowedToItsTargetAndALinkToADeviceIsRefused) {
  const std::string base = testing::TempDir() + "/whole-link-" + std::to_string(getpid());
  const std::string target = base + ".target.xml", link = base + ".xml", toDevice = base + ".dev";
  const std::string dangling = base + ".new.xml", notYet = base + ".not-yet.xml", toOut = base + ".out";
  std::ofstream(target) << "before";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", toDevice.c_str()), 0);
  ASSERT_EQ(symlink(std::filesystem::path(notYet).filename().c_str(), dangling.c_str()), 0);  // relative
  ASSERT_EQ(symlink("/dev/stdout", toOut.c_str()), 0);
  {
    record::WholeFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(link, reason)) << reason;
    ASSERT_TRUE(file.Finish("after", reason)) << reason;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(target), "after");
  {
    record::WholeFile file;
    std::string reason;
    EXPECT_FALSE(file.Open(toDevice, reason));
    EXPECT_EQ(reason, "a device (a terminal, a serial port or the console), not a file");
  }
  EXPECT_TRUE(std::filesystem::is_symlink(toDevice));
  // A link to a file not there yet makes it; one to standard output (whatever that is) is refused.
  {
    record::WholeFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(dangling, reason)) << reason;
    ASSERT_TRUE(file.Finish("made", reason)) << reason;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_EQ(ReadAll(notYet), "made");
  for (const std::string& path : {toOut, std::string("/dev/stdout")}) {
    record::WholeFile file;
    std::string reason;
    EXPECT_FALSE(file.Open(path, reason)) << path;
    EXPECT_EQ(reason, "a descriptor of the program (standard output?), not a file");
  }
  for (const std::string& path : {target, link, toDevice, dangling, notYet, toOut}) std::remove(path.c_str());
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

TEST(RecordFile, TheReservedDeviceNamesOfWindowsInAnyCaseFolderAndExtension) {
  for (const char* name : {"CON", "prn", "Aux", "nul", "COM1", "com9", "LPT1", "lpt9", "C:\\aux.txt",
                           "C:\\logs\\COM1.log", "logs/nul.tar.gz", "D:con", "com3 .txt", "CONOUT$"})
    EXPECT_TRUE(record::ReservedDeviceName(name)) << name;
  for (const char* name :
       {"console.txt", "COM10", "com0", "LPT", "auxiliary", "C:\\aux\\log.txt", "nul-log", "log.con", ""})
    EXPECT_FALSE(record::ReservedDeviceName(name)) << name;
}

// A record never goes onto a device: the validator's own line, the console, /dev/null. Both paths are
// looked at before either file opens; a FIFO is taken, one that nobody reads is refused at once; a
// file the failed start created is gone again, one that was there stays.
TEST(Recording, ADeviceIsRefusedBeforeAnythingOpensAndAFifoWithoutAReaderAtOnce) {
  PtyPair line;
  const std::string base = testing::TempDir() + "/refused-" + std::to_string(getpid());
  const std::string fresh = base + ".log", fifo = base + ".fifo", kept = base + ".kept";
  std::remove(fresh.c_str());
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::ofstream(kept).flush();
  const std::string device = ": a device (a terminal, a serial port or the console), not a file";
  struct Case {
    std::string log, trace, message;
  };
  const Case cases[] = {
      {line.SlavePath(), "", "cannot open the log file " + line.SlavePath() + device},
      {fresh, "/dev/null", "cannot open the trace file /dev/null" + device},
      {fresh, line.SlavePath(), "cannot open the trace file " + line.SlavePath() + device},
      {fifo, "", "cannot open the log file " + fifo + ": a FIFO that nobody reads"},
      {fresh, fifo, "cannot open the trace file " + fifo + ": a FIFO that nobody reads"},
      {kept, fifo, "cannot open the trace file " + fifo + ": a FIFO that nobody reads"},
  };
  for (const Case& c : cases) {
    Options options;
    options.log = c.log;
    options.trace = c.trace;
    Recording recording;
    std::string error;
    EXPECT_FALSE(recording.Open(options, error));
    EXPECT_EQ(error, c.message);
    EXPECT_FALSE(Exists(fresh)) << c.message;
    EXPECT_TRUE(Exists(kept));
  }
  EXPECT_TRUE(line.Read(1, std::chrono::milliseconds(200)).empty()) << "a byte reached the device";

  // With a reader, the FIFO is taken and gets the lines.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    Options options;
    options.trace = fifo;
    Recording recording;
    std::string error;
    ASSERT_TRUE(recording.Open(options, error)) << error;
    Application->CreateForm(Main);
    recording.Attach(*Main);
    ScopedEnv com1{"ZANBREL_COM1", line.SlavePath()};
    ASSERT_TRUE(devlink::OpenPort(*Main, "COM1").opened);
    Main->SendFrame(StatusRequest);
    devlink::ClosePort(*Main);
    delete Main;
    Main = nullptr;
  }
  char text[256] = {};
  const ssize_t n = read(reader, text, sizeof text - 1);
  close(reader);
  ASSERT_GT(n, 0);
  EXPECT_EQ(AfterStamp(std::string(text, static_cast<std::size_t>(n) - 1)), "TX " + hostframe::kStatus);
  std::remove(fifo.c_str());
  std::remove(kept.c_str());
}

// A full disk: each file's first failed write is told once, with the file and the reason, after the
// handler that wrote (not inside its exchange); the window goes on polling and its log is whole. What
// fitted stays in the file: whole lines of the log, in order.
class RecordOnAFullDisk : public MainWindowTest {
 protected:
  struct Told {
    std::string message;
    std::size_t framesSentBefore;
  };
  // The log (and the trace) on the disk with `free` bytes left, the log holding `earlier` already.
  void Record(std::size_t free, const std::string& earlier = "", bool trace = true) {
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    disk.Fill(free);
    std::ofstream(disk.Path("bench.log"), std::ios::binary) << earlier;
    Options options;
    options.log = disk.Path("bench.log");
    if (trace) options.trace = disk.Path("bench.trace");
    std::string error;
    ASSERT_TRUE(recording.Open(options, error)) << error;
    recording.OnFailure = [this](const std::string& message) { told.push_back({message, sent}); };
    recording.Attach(*Main);
    // The window's backend runs every handler through Dispatch.
    Application->Dispatch([] { Main->ConButton->Click(); });
    ASSERT_TRUE(Main->Connected);
    ASSERT_TRUE(pacer.UntilLogged(kIdling));
  }

  SmallDisk disk;
  SimProcess sim;
  ScopedEnv com1{"ZANBREL_COM1", sim.LinkPath()};
  Recording recording;
  std::vector<Told> told;
  std::size_t sent = 0;
  base::Subscription tap = devlink::TapLine([this](devlink::Direction direction, const Byte*, std::size_t) {
    if (direction == devlink::Direction::Sent) ++sent;
  });
  Pacer pacer;
};

TEST_F(RecordOnAFullDisk, EachFileIsToldOnceAfterTheExchangeAndTheWindowGoesOn) {
  Record(0);
  const std::string full = ": " + std::string(std::strerror(ENOSPC));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].message, "cannot write the trace file " + disk.Path("bench.trace") + full);
  EXPECT_EQ(told[1].message, "cannot write the log file " + disk.Path("bench.log") + full);
  // Told once the connect was over: its six frames had gone out.
  EXPECT_GE(told[0].framesSentBefore, 6u);
  const std::size_t logged = Log().size();
  sim.Send("insert 2");
  EXPECT_TRUE(pacer.UntilLast(kEscrow2));
  EXPECT_GT(Log().size(), logged);
  EXPECT_TRUE(Main->Connected);
  EXPECT_EQ(told.size(), 2u);
  EXPECT_TRUE(Application->UnshownMessages.empty());
}

TEST_F(RecordOnAFullDisk, WhatWasThereAndWhatFittedStays) {
  // An earlier run's lines fill all but about a line of the last page.
  std::string earlier;
  while (earlier.size() < 3900) earlier += "2026-01-01 00:00:00.000 " + logline::kIdling + "\n";
  Record(4096, earlier, false);
  ASSERT_EQ(told.size(), 1u);
  const std::string all = ReadAll(disk.Path("bench.log"));
  ASSERT_EQ(all.substr(0, earlier.size()), earlier);
  // The line the disk had no room for is not there at all: the file ends with a whole line, and the
  // one that did not fit would have taken it past the disk's last byte.
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back(), '\n');
  Lines added = ReadLines(disk.Path("bench.log"));
  added.erase(added.begin(),
              added.begin() + static_cast<long>(std::count(earlier.begin(), earlier.end(), '\n')));
  ASSERT_FALSE(added.empty());
  const Lines texts = AfterStamps(added);
  ASSERT_LT(texts.size(), Log().size());
  EXPECT_EQ(texts, Lines(Log().begin(), Log().begin() + static_cast<long>(texts.size())));
  EXPECT_GT(all.size() + 24 + Log()[texts.size()].size() + 1, 4096u);
}

// A FIFO whose reader goes away mid-session (a `tee` or a log viewer closed): the write fails as a
// full disk's does, told once with the reason, and the window goes on; no SIGPIPE ends the program.
class RecordToAFifo : public MainWindowTest {
 protected:
  void TearDown() override {
    MainWindowTest::TearDown();
    if (reader >= 0) close(reader);
    std::remove(fifo.c_str());
  }
  std::string fifo = testing::TempDir() + "/record-fifo-" + std::to_string(getpid());
  int reader = -1;
  SimProcess sim;
  ScopedEnv com1{"ZANBREL_COM1", sim.LinkPath()};
  Recording recording;
  std::vector<std::string> told;
  Pacer pacer;
};

TEST_F(RecordToAFifo, AReaderGoneIsAFailedWriteToldOnceAndTheWindowGoesOn) {
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Options options;
  options.log = fifo;
  std::string error;
  ASSERT_TRUE(recording.Open(options, error)) << error;
  recording.OnFailure = [this](const std::string& message) { told.push_back(message); };
  recording.Attach(*Main);
  Application->Dispatch([] { Main->ConButton->Click(); });
  ASSERT_TRUE(pacer.UntilLogged(kIdling));
  char lines[4096];
  ASSERT_GT(read(reader, lines, sizeof lines), 0);
  EXPECT_TRUE(told.empty());

  close(reader);
  reader = -1;
  const std::size_t logged = Log().size();
  sim.Send("insert 2");
  EXPECT_TRUE(pacer.UntilLast(kEscrow2));
  EXPECT_GT(Log().size(), logged);
  EXPECT_TRUE(Main->Connected);
  EXPECT_EQ(told,
            std::vector<std::string>{"cannot write the log file " + fifo + ": " + std::strerror(EPIPE)});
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
