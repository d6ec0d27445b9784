#include "sim_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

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
  process_ = std::make_unique<ChildProcess>(args, ChildProcess::Setup{});
  // The first line is the device's path; none when the simulator refused to start.
  if (auto line = ReadLine()) device_ = *line;
}

SimProcess::~SimProcess() {
  Quit();
  process_.reset();
  std::remove(trace_.c_str());
  if (ownLink_) unlink(link_.c_str());  // the simulator removes it itself, unless it had to be killed
  rmdir(dir_.c_str());
}

void SimProcess::Write(const std::string& text) {
  if (process_->InputOpen() && !process_->Write(text)) ADD_FAILURE() << "cannot write to id003-sim";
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
  return process_->ReadLine(limit);
}

void SimProcess::CloseStdin() { process_->CloseInput(); }

void SimProcess::Signal(int signal) { process_->Signal(signal); }

std::optional<int> SimProcess::WaitExit(std::chrono::milliseconds limit) {
  return process_->WaitStatus(limit);
}

int SimProcess::Quit() {
  if (!process_->Running()) return 0;
  // With its standard input open it is asked to quit; without, it is sent what a terminal sends.
  if (process_->InputOpen()) {
    Write("quit\n");
    CloseStdin();
  } else {
    Signal(SIGTERM);
  }
  if (const auto status = WaitExit(5s)) return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  process_->Kill();
  return -1;
}
