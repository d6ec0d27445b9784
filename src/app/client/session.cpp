#include "app/client/session.h"

#include <algorithm>
#include <csignal>
#include <thread>

#include "app/client/console.h"
#include "record/record.h"

namespace cli {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

// Polls go on while a command waits; a signal is looked for at least this often.
constexpr auto kSignalLook = std::chrono::milliseconds(100);
// A lost port is tried again this often.
constexpr auto kReconnectEvery = std::chrono::seconds(1);

void Click(TControl* button) {
  Application->Dispatch([button] { button->Click(); });
}

}  // namespace

void PrintPortList(TMain& window, std::FILE* out) {
  TComboBox* ports = window.ComboBox1;
  ports->DropDown();
  for (int item = 0; item < ports->Items.Count(); ++item) {
    const std::size_t at = static_cast<std::size_t>(item);
    const std::string note = at < ports->ItemNotes.size() ? ports->ItemNotes[at] : "";
    std::fprintf(out, "%s\t%s\n", ports->Items[item].c_str(), note.c_str());
  }
  std::fflush(out);
}

InputLines::InputLines(std::istream& in, headless::Waker waker) : shared_(std::make_shared<Shared>()) {
  std::thread([shared = shared_, &in, waker]() mutable {
    for (std::string line; std::getline(in, line);) {
      {
        const std::lock_guard<std::mutex> hold(shared->lock);
        shared->lines.push_back(line);
      }
      waker.Wake();
    }
    {
      const std::lock_guard<std::mutex> hold(shared->lock);
      shared->ended = true;
    }
    waker.Wake();
  }).detach();
}

InputLines::Got InputLines::Take(std::string& line) {
  const std::lock_guard<std::mutex> hold(shared_->lock);
  if (!shared_->lines.empty()) {
    line = std::move(shared_->lines.front());
    shared_->lines.pop_front();
    return Got::Line;
  }
  return shared_->ended ? Got::End : Got::Nothing;
}

Session::Session(TMain& window, std::istream& in, std::FILE* out, std::FILE* err)
    : window_(window),
      out_(out),
      err_(err),
      loop_(*this),
      input_(in, loop_.MakeWaker()),
      printed_(window.Memo1->Lines.ListenToAdded([this](const std::string& line) {
        std::fprintf(out_, "%s\n", line.c_str());
        std::fflush(out_);
        sinceExpect_.push_back(line);
        if (reportFile_ != nullptr)
          report_.lines.push_back(record::Stamp(std::chrono::system_clock::now()) + " " + line);
      })),
      counted_(decode::HearRows([this](const decode::AnswerRow& row) { tally_.Hear(row); })),
      lost_(window.ListenToPortLost([this](const std::string& port, const std::string& reason) {
        std::fprintf(out_, "# Port lost: %s: %s\n", port.c_str(), reason.c_str());
        std::fflush(out_);
        portLost_ = true;
        nextTry_ = Clock::now() + kReconnectEvery;
      })),
      // A network server that stopped taking requests, said once, and when it takes them again.
      heldBack_(devlink::TapNotes([this](const devlink::LinkNote& note) {
        if (note.kind != devlink::LinkNote::kHeldBack && note.kind != devlink::LinkNote::kTaken) return;
        std::fprintf(
            out_, "# Server: %s\n",
            note.kind == devlink::LinkNote::kHeldBack ? note.reason.c_str() : "takes requests again");
        std::fflush(out_);
      })) {}

void Session::ReportTo(record::WholeFile& file) {
  reportFile_ = &file;
  report_.start = std::chrono::system_clock::now();
}

void Session::RecordFailed(const std::string& message) {
  Complain(message);
  recordFailed_ = true;
}

int Session::Run() {
  Application->SetBackend(&loop_);
  Application->Run();
  Application->SetBackend(nullptr);
  return status_;
}

void Session::Message(const TMessageBoxRequest& request) {
  std::fprintf(err_, "%s\n", request.text.c_str());
  std::fflush(err_);
}

void Session::Complain(const std::string& message) {
  std::fprintf(err_, "zanbrel-cli: %s\n", message.c_str());
  std::fflush(err_);
}

bool Session::Seen(const std::string& text) {
  const auto it = std::find_if(sinceExpect_.begin(), sinceExpect_.end(), [&text](const std::string& line) {
    return line.find(text) != std::string::npos;
  });
  if (it == sinceExpect_.end()) return false;
  sinceExpect_.erase(sinceExpect_.begin(), it + 1);
  return true;
}

bool Session::Connected() {
  Click(window_.ConButton);
  // A port that cannot be opened leaves the window idle; its message is on standard error by now.
  if (!window_.Connected) return false;
  PrintDevice();
  return true;
}

void Session::PrintDevice() {
  // Marked "# " so that no log line is taken for one of them.
  std::fprintf(out_, "# Boot: %s\n# Program: %s\n", window_.Label4->Caption().c_str(),
               window_.Label5->Caption().c_str());
  for (const std::string& item : window_.ListBox1->Items.Lines())
    std::fprintf(out_, "# Channel %s\n", item.c_str());
  std::fflush(out_);
}

void Session::Expected(ExpectRun::Ended ended, Clock::time_point now) {
  waiting_ = Waiting::Nothing;
  if (reportFile_ == nullptr) return;
  report_.expects.push_back({waitingFor_.text, waitingFor_.ms,
                             std::chrono::duration_cast<std::chrono::milliseconds>(now - expectStarted_),
                             ended});
}

void Session::WriteReport() {
  report_.end = std::chrono::system_clock::now();
  report_.hostname = HostName();
  report_.properties = {{"port", window_.ComboBox1->Text()},
                        {"boot", window_.Label4->Caption()},
                        {"software", window_.Label5->Caption()}};
  // The list's items are "01 - 10": the value as the list shows it. Before a connect read the channels,
  // the list has none.
  const std::vector<std::string>& items = window_.ListBox1->Items.Lines();
  for (int channel = 1; channel <= answer::kChannelCount; ++channel) {
    const std::size_t at = static_cast<std::size_t>(channel - 1);
    const std::string item = at < items.size() ? items[at] : "";
    const auto dash = item.find(" - ");
    char name[16];
    std::snprintf(name, sizeof name, "channel.%02d", channel);
    report_.properties.emplace_back(name, dash == std::string::npos ? "" : item.substr(dash + 3));
  }
  for (auto& count : tally_.Now().Lines()) report_.properties.push_back(std::move(count));
  std::string reason;
  if (!reportFile_->Finish(report_.Xml(), reason))
    Complain("cannot write the report " + reportFile_->Path() + ": " + reason);
}

void Session::End(int status) {
  if (ended_) return;
  ended_ = true;
  status_ = status;
  if (waiting_ == Waiting::Expect) Expected(ExpectRun::Ended::CutShort, Clock::now());
  if (window_.Connected) Click(window_.ConButton);
  if (reportFile_ != nullptr) WriteReport();
  headless::Driver::Quit();
}

void Session::Press(const Command& command) {
  // With no port open the button would send nothing: said, so that a script never takes it for done.
  if (!window_.Connected) {
    Complain(command.Name() + ": not connected");
    return;
  }
  Click(window_.*(command.row->button));
}

void Session::Connect(const Command&) {
  if (window_.Connected) {
    Complain("connect: already connected");
  } else if (Connected()) {
    portLost_ = false;
  } else if (!portLost_) {
    // A port lost during the connect is taken as any lost port (Step); one that does not open is a
    // failed start.
    End(kExitCannotStart);
  }
}

void Session::Disconnect(const Command&) {
  if (window_.Connected) {
    Click(window_.ConButton);
  } else {
    Complain("disconnect: not connected");
  }
}

void Session::Sleep(const Command& command) {
  waiting_ = Waiting::Sleep;
  until_ = Clock::now() + std::chrono::milliseconds(command.ms);
}

void Session::Expect(const Command& command) {
  waiting_ = Waiting::Expect;
  waitingFor_ = command;
  expectStarted_ = Clock::now();
  until_ = expectStarted_ + std::chrono::milliseconds(command.ms);
}

void Session::Summary(const Command&) {
  for (const auto& [name, value] : tally_.Now().Lines())
    std::fprintf(out_, "# %s: %s\n", name.c_str(), value.c_str());
  std::fflush(out_);
}

void Session::Quit(const Command&) { End(kExitDone); }

void Session::Start() {
  if (!Connected() && !portLost_) End(kExitCannotStart);
}

bool Session::Reconnecting(Clock::time_point now) {
  if (!portLost_) return true;
  if (!reconnect_) {
    End(kExitPortLost);
    return false;
  }
  if (now < nextTry_) return true;
  nextTry_ = now + kReconnectEvery;
  if (!window_.PortOpens()) return true;
  std::fprintf(out_, "# Port back: %s\n", window_.ComboBox1->Text().c_str());
  std::fflush(out_);
  portLost_ = false;
  // Gone again before or during the connect: tried again in a second.
  if (!Connected()) portLost_ = true;
  return true;
}

Clock::time_point Session::Step(Clock::time_point now) {
  if (const int signal = StopSignal(); signal != 0) {
    End(kExitSignalBase + signal);
    return now;
  }
  if (recordFailed_) {
    End(kExitRecordFailed);
    return now;
  }
  if (!Reconnecting(now)) return now;
  if (waiting_ == Waiting::Sleep && now >= until_) waiting_ = Waiting::Nothing;
  if (waiting_ == Waiting::Expect) {
    if (Seen(waitingFor_.text)) {
      Expected(ExpectRun::Ended::Seen, now);
    } else if (now >= until_) {
      Complain("expect: \"" + Shown(waitingFor_.text) + "\" not seen within " +
               std::to_string(waitingFor_.ms) + " ms");
      Expected(ExpectRun::Ended::TimedOut, now);
      End(kExitExpectFailed);
      return now;
    }
  }
  Clock::time_point look = now + kSignalLook;
  if (portLost_) look = std::min(look, nextTry_);
  if (waiting_ != Waiting::Nothing) return std::min(look, until_);
  std::string line;
  switch (input_.Take(line)) {
    case InputLines::Got::Line: {
      const Command command = ParseCommand(line);
      if (!command.error.empty()) Complain(command.error);
      if (command.row != nullptr) (this->*command.row->run)(command);
      return now;  // the next line, once the ticks that are due have run
    }
    case InputLines::Got::End: End(kExitDone); return now;
    case InputLines::Got::Nothing: break;
  }
  return look;
}

void StopOnSignal(int signal) { stopSignal = signal; }
int StopSignal() { return stopSignal; }

}  // namespace cli
