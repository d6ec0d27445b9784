// zanbrel-cli: the window's logic driven from a script instead of a window.
//
// The client runs TMain, its handlers and its timer on the display-free form model, so what goes over
// the line is exactly what the window sends. It presses Connect at once, ticks Timer1 at the window's
// pace (Interval apart from when the timer was enabled, missed ticks skipped, never piled up), prints
// every line the log gains on standard output, and runs the commands it reads, one a line, between two
// ticks, each as its button runs it. A command that waits (sleep, expect) lets the polls go on.
//
//   ParseCommand   one input line as a command, or the message that names what is wrong with it
//   InputLines     the lines of an input stream, read on a thread of their own, for a loop that waits
//                  on the timer and the input at once
//   ChoosePort     the port list's item for --port, chosen as the operator chooses it
//   Client         the form backend whose Run is the client's loop; Status is how it ended
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/forms/backend.h"
#include "ui/MUnit.h"

namespace cli {

using Clock = std::chrono::steady_clock;

// How the client ends.
inline constexpr int ExitDone = 0;          // quit, or the end of the input
inline constexpr int ExitExpectFailed = 1;  // an expect that timed out
inline constexpr int ExitCannotStart = 2;   // a bad option, a record file or a port that cannot be opened
// A signal (SIGINT, SIGTERM) disconnects and ends with 128 + its number, as a shell reports it.
inline constexpr int ExitSignalBase = 128;

inline constexpr unsigned DefaultExpectMs = 10000;

enum class Verb {
  None,  // an empty line or a comment (# ...)
  Stack1,
  Stack2,
  Return,
  Hold,
  Wait,
  Inhibit,
  Uninhibit,
  Connect,
  Disconnect,
  Sleep,
  Expect,
  Quit,
  Bad  // unknown, or a bad argument: `error` says which
};

struct Command {
  Verb verb = Verb::None;
  unsigned ms = 0;   // sleep, expect
  std::string text;  // expect
  std::string error;
};

Command ParseCommand(const std::string& line);

// Opens the window's port list as the operator does (COM1, COM2, then the machine's serial ports by
// name: ttyUSB0, COM3) and chooses the item named `port`; a name the list does not hold becomes an item
// of its own, which the connect opens by that name.
void ChoosePort(TMain& window, const std::string& port);

class InputLines {
 public:
  explicit InputLines(std::istream& in);
  enum class Got { Line, End, Nothing };
  // The next line when one is there; waits for one until `until` at the most.
  Got Next(std::string& line, Clock::time_point until);

 private:
  struct Shared {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::string> lines;
    bool ended = false;
  };
  // Shared with the reader thread, which may still wait on the input when the client ends.
  std::shared_ptr<Shared> shared_;
};

class Client : public TFormsBackend {
 public:
  Client(InputLines& input, std::FILE* out, std::FILE* err);

  void Show(TForm&) override {}
  void Run() override;
  void MessageBox(const TMessageBoxRequest& request) override;
  void Quit() override { quit_ = true; }

  int Status() const { return status_; }
  // Called for every line the log gains: printed at once, and looked at by expect.
  void LogLine(const std::string& line);

 private:
  bool Connect();
  void PrintDevice();
  // Runs one command; false when the client ends with it.
  bool Execute(const Command& command);
  // An expect's text among the lines printed since the previous expect was met; those up to it go.
  bool Seen(const std::string& text);
  void Finish(int status);

  InputLines& input_;
  std::FILE* out_;
  std::FILE* err_;
  int status_ = ExitDone;
  bool quit_ = false;
  std::vector<std::string> sinceExpect_;
  enum class Waiting { Nothing, Sleep, Expect } waiting_ = Waiting::Nothing;
  Command waitingFor_;
  Clock::time_point until_{};
};

// Set by the signal handler: the signal's number, 0 while none came.
void StopOnSignal(int signal);
int StopSignal();

}  // namespace cli
