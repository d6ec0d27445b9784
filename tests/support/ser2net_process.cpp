#include "ser2net_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Whether a socket listens on 127.0.0.1:port, as the kernel lists it: no connection is made, since
// ser2net opens its device for every connection it takes.
bool Listening(int port) {
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state;
    fields >> slot >> address >> remote >> state;
    if (address == local && state == "0A") return true;  // 0A: LISTEN
  }
  return false;
}

}  // namespace

int FreeLocalPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

Ser2netProcess::Ser2netProcess(const std::string& device, const std::string& accepter,
                               const std::string& line, const std::string& options) {
  std::string folder = testing::TempDir() + "/ser2net-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    ADD_FAILURE() << "no folder for ser2net";
    return;
  }
  dir_ = folder;
  port_ = FreeLocalPort();
  const std::string config = dir_ + "/ser2net.yaml";
  std::ofstream(config) << "connection: &bench\n"
                        << "  accepter: " << accepter << ",tcp,127.0.0.1," << port_ << "\n"
                        << "  connector: serialdev," << device << "," << line << ",local\n"
                        << "  options:\n"
                        << "    kickolduser: true\n"
                        << (options.empty() ? "" : "    " + options + "\n");
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"ser2net", "-n", "-c", config, "-P", dir_ + "/ser2net.pid"},
      ChildProcess::Setup{ChildProcess::Input::Empty, ChildProcess::Output::Files, false});
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!Listening(port_) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
  if (!Listening(port_)) ADD_FAILURE() << "ser2net does not listen on " << port_ << ": " << process_->Err();
}

void Ser2netProcess::Stop() {
  if (!process_ || !process_->Running()) return;
  process_->Signal(SIGTERM);
  if (process_->Wait(5s) == -1) process_->Kill();
}

Ser2netProcess::~Ser2netProcess() {
  Stop();
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}
