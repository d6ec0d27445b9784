#include "sim_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int MsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

std::string MakeFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zanbrel-sim-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

SimProcess::SimProcess(std::vector<std::string> args) {
  dir_ = MakeFolder();
  trace_ = dir_ + "/trace.log";
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--link") link_ = args[i + 1];
  if (link_.empty()) {
    link_ = dir_ + "/com1";
    ownLink_ = true;
    args.insert(args.begin(), {"--link", link_});
  }
  args.insert(args.begin(), {ID003_SIM_PATH, "--trace", trace_});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
  if (spawned != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " ID003_SIM_PATH);
  }
  // The first line is the device's path; none when the simulator refused to start.
  if (auto line = ReadLine()) device_ = *line;
}

SimProcess::~SimProcess() {
  Quit();
  if (out_ >= 0) close(out_);
  std::remove(trace_.c_str());
  if (ownLink_) unlink(link_.c_str());  // the simulator removes it itself, unless it had to be killed
  rmdir(dir_.c_str());
}

void SimProcess::Write(const std::string& text) {
  if (in_ >= 0 && write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    ADD_FAILURE() << "cannot write to id003-sim";
}

bool SimProcess::Send(const std::string& command) {
  const std::string reply = Command(command);
  if (reply.rfind("ok ", 0) == 0) return true;
  ADD_FAILURE() << "id003-sim did not take '" << command << "': "
                << (reply.empty() ? "no reply within " + std::to_string(kPatience.count()) + " ms" : reply);
  return false;
}

std::string SimProcess::Command(const std::string& line) {
  Write(line + "\n");
  return ReadLine().value_or("");
}

std::optional<std::string> SimProcess::ReadLine(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    const auto newline = outBuffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = outBuffer_.substr(0, newline);
      outBuffer_.erase(0, newline + 1);
      return line;
    }
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, MsLeft(end)) <= 0) return std::nullopt;
    char buffer[512];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    outBuffer_.append(buffer, static_cast<std::size_t>(n));
  }
}

void SimProcess::CloseStdin() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void SimProcess::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

std::optional<int> SimProcess::WaitExit(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return status;
    }
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

int SimProcess::Quit() {
  if (pid_ <= 0) return 0;
  // With its standard input open it is asked to quit; without, it is sent what a terminal sends.
  if (in_ >= 0) {
    Write("quit\n");
    CloseStdin();
  } else {
    kill(pid_, SIGTERM);
  }
  if (const auto status = WaitExit(5s)) return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return -1;
}
