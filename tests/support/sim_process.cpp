#include "sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

std::string MakeFolder() {
  std::string pattern =
      (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/zanbrel-sim-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

SimProcess::SimProcess(std::vector<std::string> extraArgs) {
  dir_ = MakeFolder();
  link_ = dir_ + "/com1";
  trace_ = dir_ + "/trace.log";
  std::vector<std::string> args = {ID003_SIM_PATH, "--link", link_, "--trace", trace_};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start id003-sim");
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  stdin_ = in[1];
  stdout_ = out[0];

  // The first line is the device's path.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string line;
  char c = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{stdout_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    if (read(stdout_, &c, 1) != 1) break;
    if (c == '\n') break;
    line += c;
  }
  if (line.empty()) throw std::runtime_error("id003-sim printed no device path");
  device_ = line;
  // Its other output is not needed; keep the pipe from filling by not holding it open.
  fcntl(stdout_, F_SETFL, O_NONBLOCK);
}

SimProcess::~SimProcess() {
  Quit();
  if (stdout_ >= 0) close(stdout_);
  std::remove(trace_.c_str());
  rmdir(dir_.c_str());
}

void SimProcess::Send(const std::string& command) {
  const std::string line = command + "\n";
  if (write(stdin_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    throw std::runtime_error("cannot talk to id003-sim");
  // Drain what it printed, so its standard output never blocks it.
  char sink[4096];
  while (read(stdout_, sink, sizeof sink) > 0) {
  }
  // The command is read by the simulator's loop; give it a moment to take effect.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

std::vector<std::string> SimProcess::Trace() const {
  std::vector<std::string> lines;
  std::ifstream file(trace_);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> SimProcess::HostFrames() const {
  std::vector<std::string> frames;
  for (const std::string& line : Trace()) {
    const auto at = line.find(" host ");
    if (at != std::string::npos && line.compare(0, 1, "#") != 0) frames.push_back(line.substr(at + 6));
  }
  return frames;
}

int SimProcess::Quit() {
  if (pid_ < 0) return 0;
  if (stdin_ >= 0) {
    const char quit[] = "quit\n";
    (void)!write(stdin_, quit, sizeof quit - 1);
    close(stdin_);
    stdin_ = -1;
  }
  int status = 0;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return -1;
}
