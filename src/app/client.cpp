#include "app/client.h"

#include <algorithm>
#include <csignal>
#include <thread>

#include "ui/MUnit.h"

namespace cli {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

// Polls go on while a command waits; a signal is looked for at least this often.
constexpr auto kSignalLook = std::chrono::milliseconds(100);

struct Word {
  const char* name;
  Verb verb;
};

// clang-format off
constexpr Word kWords[] = {
    {"stack1", Verb::Stack1},   {"stack2", Verb::Stack2},       {"return", Verb::Return},
    {"hold", Verb::Hold},       {"wait", Verb::Wait},           {"inhibit", Verb::Inhibit},
    {"uninhibit", Verb::Uninhibit}, {"connect", Verb::Connect}, {"disconnect", Verb::Disconnect},
    {"sleep", Verb::Sleep},     {"expect", Verb::Expect},       {"quit", Verb::Quit},
};
// clang-format on

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A count of milliseconds: digits only, at most a day.
bool Milliseconds(const std::string& word, unsigned& ms) {
  if (word.empty() || word.size() > 8 ||
      !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const unsigned long value = std::stoul(word);
  if (value > 86400000UL) return false;
  ms = static_cast<unsigned>(value);
  return true;
}

Command Bad(std::string error) {
  Command command;
  command.verb = Verb::Bad;
  command.error = std::move(error);
  return command;
}

void Click(TControl* button) {
  Application->Dispatch([button] { button->Click(); });
}

}  // namespace

Command ParseCommand(const std::string& input) {
  const std::string line = Trim(input);
  Command command;
  if (line.empty() || line[0] == '#') return command;
  const auto space = line.find_first_of(" \t");
  const std::string name = line.substr(0, space);
  const std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
  const Word* word =
      std::find_if(std::begin(kWords), std::end(kWords), [&name](const Word& w) { return name == w.name; });
  if (word == std::end(kWords)) return Bad("unknown command: " + line);
  command.verb = word->verb;
  switch (command.verb) {
    case Verb::Sleep:
      if (!Milliseconds(rest, command.ms)) return Bad("sleep: give a time in milliseconds: " + line);
      return command;
    case Verb::Expect: {
      // expect TEXT [MS]: a last word of digits after the text is the time to wait.
      command.text = rest;
      command.ms = DefaultExpectMs;
      const auto last = rest.find_last_of(" \t");
      if (last != std::string::npos) {
        unsigned ms = 0;
        const std::string tail = rest.substr(last + 1);
        if (Milliseconds(tail, ms)) {
          command.ms = ms;
          command.text = Trim(rest.substr(0, last));
        } else if (!tail.empty() &&
                   std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; })) {
          return Bad("expect: a wait of at most 86400000 ms: " + line);
        }
      }
      if (command.text.empty()) return Bad("expect: give the text to wait for: " + line);
      return command;
    }
    default:
      if (!rest.empty()) return Bad(name + " takes no argument: " + line);
      return command;
  }
}

void ChoosePort(TMain& window, const std::string& port) {
  TComboBox* ports = window.ComboBox1;
  ports->DropDown();
  int item = 0;
  while (item < ports->Items.Count() && ports->Items[item] != port) ++item;
  if (item == ports->Items.Count()) ports->Items.Add(port);
  ports->SetItemIndex(item);
}

InputLines::InputLines(std::istream& in) : shared_(std::make_shared<Shared>()) {
  std::thread([shared = shared_, &in] {
    for (std::string line; std::getline(in, line);) {
      std::lock_guard<std::mutex> hold(shared->lock);
      shared->lines.push_back(line);
      shared->arrived.notify_one();
    }
    std::lock_guard<std::mutex> hold(shared->lock);
    shared->ended = true;
    shared->arrived.notify_one();
  }).detach();
}

InputLines::Got InputLines::Next(std::string& line, Clock::time_point until) {
  std::unique_lock<std::mutex> hold(shared_->lock);
  shared_->arrived.wait_until(hold, until, [this] { return !shared_->lines.empty() || shared_->ended; });
  if (!shared_->lines.empty()) {
    line = std::move(shared_->lines.front());
    shared_->lines.pop_front();
    return Got::Line;
  }
  return shared_->ended ? Got::End : Got::Nothing;
}

Client::Client(InputLines& input, std::FILE* out, std::FILE* err) : input_(input), out_(out), err_(err) {}

void Client::MessageBox(const TMessageBoxRequest& request) {
  std::fprintf(err_, "%s\n", request.text.c_str());
  std::fflush(err_);
}

void Client::LogLine(const std::string& line) {
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
  sinceExpect_.push_back(line);
}

bool Client::Seen(const std::string& text) {
  const auto it = std::find_if(sinceExpect_.begin(), sinceExpect_.end(), [&text](const std::string& line) {
    return line.find(text) != std::string::npos;
  });
  if (it == sinceExpect_.end()) return false;
  sinceExpect_.erase(sinceExpect_.begin(), it + 1);
  return true;
}

bool Client::Connect() {
  Click(Main->ConButton);
  // A port that cannot be opened leaves the window idle; its message is on standard error by now.
  if (!Main->Connected) return false;
  PrintDevice();
  return true;
}

void Client::PrintDevice() {
  // Marked "# " so that no log line is taken for one of them.
  std::fprintf(out_, "# Boot: %s\n# Program: %s\n", Main->Label4->Caption().c_str(),
               Main->Label5->Caption().c_str());
  for (const std::string& item : Main->ListBox1->Items.Lines())
    std::fprintf(out_, "# Channel %s\n", item.c_str());
  std::fflush(out_);
}

void Client::Finish(int status) {
  status_ = status;
  quit_ = true;
}

bool Client::Execute(const Command& command) {
  switch (command.verb) {
    case Verb::None: break;
    case Verb::Bad:
      std::fprintf(err_, "zanbrel-cli: %s\n", command.error.c_str());
      std::fflush(err_);
      break;
    case Verb::Stack1: Click(Main->AcceptButton1); break;
    case Verb::Stack2: Click(Main->AcceptButton2); break;
    case Verb::Return: Click(Main->ReturnButton); break;
    case Verb::Hold: Click(Main->HoldButton); break;
    case Verb::Wait: Click(Main->Button1); break;
    case Verb::Inhibit: Click(Main->InhibButton); break;
    case Verb::Uninhibit: Click(Main->UnInhButton); break;
    case Verb::Connect:
      if (Main->Connected) {
        std::fprintf(err_, "zanbrel-cli: connect: already connected\n");
        std::fflush(err_);
      } else if (!Connect()) {
        Finish(ExitCannotStart);
        return false;
      }
      break;
    case Verb::Disconnect:
      if (Main->Connected) {
        Click(Main->ConButton);
      } else {
        std::fprintf(err_, "zanbrel-cli: disconnect: not connected\n");
        std::fflush(err_);
      }
      break;
    case Verb::Sleep:
      waiting_ = Waiting::Sleep;
      until_ = Clock::now() + std::chrono::milliseconds(command.ms);
      break;
    case Verb::Expect:
      waiting_ = Waiting::Expect;
      waitingFor_ = command;
      until_ = Clock::now() + std::chrono::milliseconds(command.ms);
      break;
    case Verb::Quit: Finish(ExitDone); return false;
  }
  return true;
}

void Client::Run() {
  if (!Connect()) {
    Finish(ExitCannotStart);
    return;
  }
  TTimer* timer = Main->Timer1;
  bool ticking = false;
  Clock::time_point due{};
  while (!quit_) {
    if (const int signal = StopSignal(); signal != 0) {
      Finish(ExitSignalBase + signal);
      break;
    }
    Clock::time_point now = Clock::now();
    // The timer's pace: Interval apart from when it was enabled; ticks missed while busy are skipped.
    if (timer->Enabled() && !ticking) due = now + std::chrono::milliseconds(timer->Interval());
    ticking = timer->Enabled();
    if (ticking && now >= due) {
      Application->Dispatch([timer] { timer->Tick(); });
      now = Clock::now();
      while (due <= now) due += std::chrono::milliseconds(timer->Interval());
      continue;
    }

    if (waiting_ == Waiting::Sleep && now >= until_) waiting_ = Waiting::Nothing;
    if (waiting_ == Waiting::Expect) {
      if (Seen(waitingFor_.text)) {
        waiting_ = Waiting::Nothing;
      } else if (now >= until_) {
        std::fprintf(err_, "zanbrel-cli: expect: \"%s\" not seen within %u ms\n", waitingFor_.text.c_str(),
                     waitingFor_.ms);
        std::fflush(err_);
        Finish(ExitExpectFailed);
        break;
      }
    }

    Clock::time_point wake = now + kSignalLook;
    if (ticking) wake = std::min(wake, due);
    if (waiting_ != Waiting::Nothing) {
      std::this_thread::sleep_until(std::min(wake, until_));
      continue;
    }
    std::string line;
    switch (input_.Next(line, wake)) {
      case InputLines::Got::Line: Execute(ParseCommand(line)); break;
      case InputLines::Got::End: Finish(ExitDone); break;
      case InputLines::Got::Nothing: break;
    }
  }
  if (Main->Connected) Click(Main->ConButton);
}

void StopOnSignal(int signal) { stopSignal = signal; }
int StopSignal() { return stopSignal; }

}  // namespace cli
