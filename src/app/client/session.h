// zanbrel-cli's session: the window's logic driven from a script instead of a window.
//
// The session runs TMain, its handlers and its timer on the display-free backend (headless/), so what
// goes over the line is exactly what the window sends: the backend's loop ticks Timer1 at the window's
// pace and steps the session between the ticks. The session presses Connect at once, prints every line
// the log gains on standard output, and runs the commands it reads (commands.h), one a line, between
// two ticks, each as its button runs it. A command that waits (sleep, expect) lets the polls go on. A
// signal is looked for at least every 100 ms.
//
// A button command while disconnected is refused on standard error: no port is open, so the window's
// button would send nothing, and a script must not take that for done. A lost port (the device gone, TMain::ListenToPortLost) is printed as
// "# Port lost: PORT: REASON" and ends the session; with Reconnect the session instead tries the same
// port every second, prints "# Port back: PORT" once it opens, and connects again as Connect does,
// while the script goes on (a wait keeps running its time). A record file whose write fails is said on
// standard error and ends the session.
//
// Every way the session ends goes through End, with its status: the end of the input, quit, an expect
// that timed out, a connect that failed, a lost port, a record that failed, a signal. End disconnects
// when connected, writes the report when one was asked for (report.h), and ends the loop.
//
// Standard input is UTF-8 text: a leading byte order mark (a Windows editor's) is skipped; UTF-16
// input is refused at once. A refused line is said on standard error as it comes and counted; at the
// end the count is said, and the run ends with kExitInputRefused when nothing else failed.
//
// An expect looks at the lines printed since the previous expect was met, at most the last
// kExpectLooksBack of them; the display-free window's log keeps at most kLogKept lines (standard
// output, the log file and the report have them all), so that a run of a week keeps its memory flat.
//
// The session counts the statuses the decoder acts on (decode/tally.h) from its start, and follows each
// note's road through them (decode/notes.h); `summary` prints the counts and the notes' figures, and the
// report holds them with the method. A road on the way when the client disconnects or loses the port is
// cut. With AcceptanceTo each note's road is a line of the acceptance file (CSV), spooled as it ends and
// written whole at the end as the report is.
//
//   Exit...       the statuses the client ends with
//   InputLines    the lines of an input stream, read on a thread of their own, which wakes the loop
//   PrintPortList the port list for --list
//   Session       Run the session to its end; its status. ReportTo: the file the report goes to;
//                 AcceptanceTo: the file the notes' roads go to.
//                 Press, Connect, Disconnect, Sleep, Expect, Summary, Quit: what the commands do (the
//                 command table's actions)
//   StopOnSignal  the signal handler's side: StopSignal is the signal that came, 0 while none did
#pragma once

#include <cstdio>
#include <deque>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/client/report.h"
#include "app/common/options.h"
#include "base/listeners.h"
#include "decode/notes.h"
#include "decode/tally.h"
#include "platform/forms/headless/headless_backend.h"
#include "record/whole_file.h"
#include "ui/MUnit.h"

namespace cli {

// A command as read (commands.h): the command table names the session's methods, so the session's
// header names the command only, and neither header includes the other.
struct Command;

using Clock = headless::Clock;

// How the client ends.
inline constexpr int kExitDone = kExitOk;    // quit, or the end of the input
inline constexpr int kExitExpectFailed = 1;  // an expect that timed out
// A bad option, a record file or a port that cannot be opened.
inline constexpr int kExitCannotStart = kExitRefused;
inline constexpr int kExitPortLost = 3;      // the port was lost (the device gone) and not reconnected
inline constexpr int kExitRecordFailed = 4;  // a write to a record file (the report among them) failed
// Input lines were refused (an unknown command, a bad argument, UTF-16 input), and nothing else failed:
// a misspelt check never passes for a run that went well.
inline constexpr int kExitInputRefused = 5;
// A signal (SIGINT, SIGTERM, SIGHUP) disconnects and ends with 128 + its number, as a shell reports it.
inline constexpr int kExitSignalBase = 128;

// Opens the window's port list as the operator does and prints each item on a line of its own: its name,
// a tab, and what the open list shows after the name (what the system knows of the port's device).
void PrintPortList(TMain& window, std::FILE* out);

class InputLines {
 public:
  // Starts reading `in`; each line, and the end, wakes the loop through `waker`.
  InputLines(std::istream& in, headless::Waker waker);
  enum class Got { Line, End, Nothing };
  // The next line when one has come, without waiting.
  Got Take(std::string& line);

 private:
  struct Shared {
    std::mutex lock;
    std::deque<std::string> lines;
    bool ended = false;
  };
  // Shared with the reader thread, which may still wait on the input when the client ends.
  std::shared_ptr<Shared> shared_;
};

class Session : public headless::Driver {
 public:
  // Prints what `window`'s log gains from now on; reads the commands from `in`.
  Session(TMain& window, std::istream& in, std::FILE* out, std::FILE* err);

  // The session's report goes to `file` (open) when it ends: the lines the log gains and the expects
  // from now on.
  void ReportTo(record::WholeFile& file);
  // Each note's road goes to `file` (open, one spool) as a line of CSV as it ends; the file is written
  // whole when the session ends.
  void AcceptanceTo(record::WholeFile& file);
  // Runs the window's logic on the session's loop until the session ends; its status.
  int Run();
  // A lost port is tried again every second instead of ending the session (--reconnect).
  void SetReconnect(bool reconnect) { reconnect_ = reconnect; }
  // A record file's write failed: the message goes to standard error now, and the session ends.
  void RecordFailed(const std::string& message);

  // What the commands do (the command table's actions).
  void Press(const Command& command);
  void Connect(const Command& command);
  void Disconnect(const Command& command);
  void Sleep(const Command& command);
  void Expect(const Command& command);
  void Summary(const Command& command);
  void Quit(const Command& command);

  // The loop's side (headless::Driver).
  void Start() override;
  Clock::time_point Step(Clock::time_point now) override;
  void Message(const TMessageBoxRequest& request) override;

 private:
  // Presses Connect; prints the device's versions and channels when connected.
  bool Connected();
  void PrintDevice();
  // Prints "# TEXT" on standard output and into the report.
  void Note(const std::string& text);
  // A line printed on standard output goes into the report's system-out too.
  void Printed(const std::string& text);
  // A line of the input, read: a leading byte order mark skipped, UTF-16 refused.
  void RunLine(std::string line);
  // The device's boot and program versions, as the window's labels show them.
  std::pair<std::string, std::string> Versions() const;
  void Complain(const std::string& message);
  // An expect's text among the lines printed since the previous expect was met; those up to it go.
  bool Seen(const std::string& text);
  // An expect is over: the report's testcase.
  void Expected(ExpectRun::Ended ended, Clock::time_point now);
  void WriteReport();
  // A note's road has ended: its line in the acceptance file.
  void NoteEnded(const decode::NoteRecord& note);
  // A road on the way ends as cut: the client let go of the device.
  void CutRoad();
  // Puts a whole file in place with `texts` around its spools; when that fails, says so (unless a spool
  // write was said already) and, for a run that went well, ends with kExitRecordFailed.
  void FinishFile(record::WholeFile& file, const char* what, const std::vector<std::string>& texts);
  // The one way the session ends: the status, a disconnect when connected, the report, the end of the
  // loop.
  void End(int status, const std::string& reason = "");
  RunEnd Verdict() const;
  // While the port is lost: the port tried again when it is time; false when the session ended.
  bool Reconnecting(Clock::time_point now);

  TMain& window_;
  std::FILE* out_;
  std::FILE* err_;
  headless::HeadlessBackend loop_;
  InputLines input_;
  base::Subscription printed_;
  decode::Tally tally_;
  decode::NoteRoads notes_;
  base::Subscription counted_;
  record::WholeFile* reportFile_ = nullptr;
  record::WholeFile* acceptanceFile_ = nullptr;
  RunReport report_;
  std::vector<DeviceData>
      devices_;  // each device the run read, in turn; one after another only when it differs
  Clock::time_point expectStarted_{};
  base::Subscription lost_, heldBack_;
  std::vector<std::string> sinceExpect_;
  enum class Waiting { Nothing, Sleep, Expect } waiting_ = Waiting::Nothing;
  std::string expectText_;  // what the running expect waits for, and how long
  unsigned expectMs_ = 0;
  Clock::time_point until_{};
  bool ended_ = false;
  int status_ = kExitDone;
  bool reconnect_ = false;
  bool portLost_ = false;         // lost, not connected again yet
  Clock::time_point nextTry_{};   // when the lost port is tried again
  std::string notTaken_;          // why the lost port, there again, was last not taken; "" when it was
  bool connectedBefore_ = false;  // a connect has completed
  std::pair<std::string, std::string> versions_;  // the boot and program versions at the last one
  bool recordFailed_ = false;
  std::string endReason_;      // the reason the session testcase gives
  std::string lostReason_;     // "PORT: REASON" of the last lost port
  std::string lastMessage_;    // the window's last message (a connect that failed)
  std::string recordFailure_;  // the first record write that failed
  bool firstLine_ = true;
  unsigned refused_ = 0;  // input lines refused
};

inline constexpr std::size_t kExpectLooksBack = 256;
inline constexpr int kLogKept = 64;

void StopOnSignal(int signal);
int StopSignal();

}  // namespace cli
