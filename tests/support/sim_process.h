// Test kit: id003-sim as a child process (child_process.h), with its trace in a fresh folder of the
// test's own.
//
//   SimProcess    starts the simulator with --trace (and --link, unless the arguments name one) in that
//                 folder and reads the device path it prints first; empty when it did not start
//   Send          one operator command ("insert 2", "silent on"): waits for the simulator's reply, and
//                 fails the test unless the reply is "ok ..."; true when it was (a --script's commands
//                 reply on the same output: read those with ReadLine first)
//   Command       one line as it is, and the reply line as it is ("" when none came in time)
//   ReadLine      the next line of its standard output, within a bound
//   Trace         the trace so far, parsed (sim_trace.h)
//   HostFrames    what the host sent, as hex text ("FC 05 11 27 56"), in order (sim_trace.h)
//   LinkPath      the stable path to point ZANBREL_COM1 at; DevicePath the pseudo-terminal behind it
//   Pid           the simulator's process id (it holds the pseudo-terminal's device side open too)
//   Quit          says quit, waits for the end (kills after a bound) and returns the exit status
//   WaitExit      waits for an end caused otherwise (a signal, a refused start)
//   the destructor quits as Quit does and removes the folder
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "sim_trace.h"

class SimProcess {
 public:
  // Every wait on the simulator is bounded by this; a healthy run never comes near it.
  static constexpr std::chrono::milliseconds kPatience{10'000};

  explicit SimProcess(std::vector<std::string> args = {});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  const std::string& DevicePath() const { return device_; }
  const std::string& LinkPath() const { return link_; }
  const std::string& TracePath() const { return trace_; }
  pid_t Pid() const { return process_->Pid(); }

  bool Send(const std::string& command);
  std::string Command(const std::string& line);
  std::optional<std::string> ReadLine(std::chrono::milliseconds limit = kPatience);
  void CloseStdin();
  void Signal(int signal);

  std::vector<TraceLine> Trace() const { return ReadTrace(trace_); }
  std::vector<std::string> HostFrames() const { return ::HostFrames(Trace()); }

  // The exit code (-1 when it had to be killed, or ended by a signal).
  int Quit();
  // The status as waitpid reports it, or nothing if it did not end in time.
  std::optional<int> WaitExit(std::chrono::milliseconds limit = kPatience);

 private:
  void Write(const std::string& text);

  std::string dir_, link_, trace_, device_;
  bool ownLink_ = false;
  std::unique_ptr<ChildProcess> process_;
};
