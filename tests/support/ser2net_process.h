// Test kit: ser2net (Debian's package) as a child process serving one device on 127.0.0.1, the network
// serial server a kiosk's validator sits behind. Nothing of it is reached from off this machine.
//
//   Ser2netProcess  writes its configuration in a fresh folder and starts it: an accepter on 127.0.0.1
//                   at a port free when it starts ("telnet(rfc2217)" with the COM-PORT-OPTION, "telnet"
//                   without), and the device with its line settings before a client sets any
//                   ("19200n81": not what the tool asks for), and more of the connection's options when
//                   given ("chardelay: false"); fails the test unless it listens in time
//   Name            the port's name for the tool, "rfc2217://127.0.0.1:PORT"
//   Stop            ends it (SIGTERM, then SIGKILL after a bound): every connection it held closes
//   FreeLocalPort   a TCP port on 127.0.0.1 nothing listens on (asked of the system, then let go)
#pragma once

#include <memory>
#include <string>

#include "child_process.h"

class Ser2netProcess {
 public:
  explicit Ser2netProcess(const std::string& device, const std::string& accepter = "telnet(rfc2217)",
                          const std::string& line = "19200n81", const std::string& options = "");
  ~Ser2netProcess();
  Ser2netProcess(const Ser2netProcess&) = delete;
  Ser2netProcess& operator=(const Ser2netProcess&) = delete;

  int Port() const { return port_; }
  std::string Name() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
  void Stop();

 private:
  std::string dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

int FreeLocalPort();
