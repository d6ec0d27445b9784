// Test kit: a program run as a child process, the one way the suites start one (the simulator, the
// tool's programs, xdotool and xclip). Its standard input is a pipe the test writes to, or empty; its
// standard output a pipe the test reads (its standard error then the test's), or a file, with its
// standard error in another; every wait on it has a bound, and the destructor kills what still runs.
//
//   ChildProcess   starts the program (a name without a folder is looked for on PATH), with this
//                  process's environment, DISPLAY left out when asked; throws when it cannot start
//   Write, CloseInput   its standard input
//   ReadLine       the next line of its output (a pipe), within a bound; nothing at the bound or the end
//   ReadToEnd      all of its output (a pipe) up to its end, within a bound
//   Out, Err       what its output files hold so far (files)
//   Signal, Kill   a signal; SIGKILL and its end waited for
//   WaitStatus     its status as waitpid reports it, or nothing when it did not end in time
//   Wait           its exit code, 1000 + the signal that ended it, or -1 when it did not end in time
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
 public:
  enum class Input { Pipe, Empty };  // Empty: /dev/null
  enum class Output { Pipe, Files };
  struct Setup {
    Input input = Input::Pipe;
    Output output = Output::Pipe;  // standard output; standard error goes to a file too with Files
    bool display = true;           // false: DISPLAY is not passed on
  };

  explicit ChildProcess(std::vector<std::string> argv, Setup setup);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running() const { return pid_ > 0; }

  // False when the program does not take it (its input is closed or it is gone).
  bool Write(const std::string& text);
  void CloseInput();
  bool InputOpen() const { return input_ >= 0; }

  std::optional<std::string> ReadLine(std::chrono::milliseconds limit);
  std::string ReadToEnd(std::chrono::milliseconds limit);

  std::string Out() const;
  std::string Err() const;

  void Signal(int signal);
  void Kill();
  std::optional<int> WaitStatus(std::chrono::milliseconds limit);
  int Wait(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1;
  std::string buffer_;  // read from the output and not yet returned as a line
  std::string outPath_, errPath_;
};
