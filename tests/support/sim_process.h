// Test kit: id003-sim as a child process, its device behind a link of the test's own.
//
//   SimProcess       starts the simulator with --link and --trace in a fresh folder and reads the
//                    device path it prints first
//   Send             one command on its standard input ("insert 2", "silent on", ...)
//   Trace            the trace lines so far ("12.345 host FC 05 11 27 56", "12.352 dev ...")
//   HostFrames       the frames the host sent, as hex text ("FC 05 11 27 56"), in order
//   LinkPath         the stable path to point ZANBREL_COM1 at
//   the destructor   says quit, and kills the process if it does not end within a few seconds
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> extraArgs = {});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  const std::string& LinkPath() const { return link_; }
  const std::string& DevicePath() const { return device_; }
  void Send(const std::string& command);
  std::vector<std::string> Trace() const;
  std::vector<std::string> HostFrames() const;
  // Ends the simulator and returns its exit status (-1 when it had to be killed).
  int Quit();

 private:
  std::string dir_, link_, trace_, device_;
  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1;
};
