#include "app/client/session.h"

#include <algorithm>
#include <csignal>
#include <iterator>
#include <thread>

#include "app/client/commands.h"
#include "app/client/console.h"
#include "link/link.h"
#include "record/formats.h"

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
        Printed(line);
        if (sinceExpect_.size() >= kExpectLooksBack) sinceExpect_.erase(sinceExpect_.begin());
        sinceExpect_.push_back(line);
      })),
      notes_([this](const decode::NoteRecord& note) { NoteEnded(note); }),
      counted_(decode::HearRows([this](const decode::AnswerRow& row) {
        tally_.Hear(row);
        notes_.Hear(row, Clock::now());
      })),
      lost_(window.ListenToPortLost([this](const std::string& port, const std::string& reason) {
        lostReason_ = port + ": " + reason;
        Note("Port lost: " + lostReason_);
        CutRoad();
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

void Session::AcceptanceTo(record::WholeFile& file) { acceptanceFile_ = &file; }

void Session::NoteEnded(const decode::NoteRecord& note) {
  if (acceptanceFile_ != nullptr &&
      !acceptanceFile_->Spool(0, record::CsvLine(note.Fields(record::Stamp(note.start)))) && !recordFailed_)
    RecordFailed(
        record::CannotWrite(record::kAcceptanceFile, acceptanceFile_->Path(), acceptanceFile_->Failure()));
}

void Session::CutRoad() { notes_.Cut(Clock::now()); }

void Session::RecordFailed(const std::string& message) {
  Complain(message);
  if (recordFailure_.empty()) recordFailure_ = message;
  recordFailed_ = true;
}

void Session::Printed(const std::string& text) {
  std::fprintf(out_, "%s\n", text.c_str());
  std::fflush(out_);
  if (reportFile_ != nullptr && !reportFile_->Spool(1, OutLine(std::chrono::system_clock::now(), text)) &&
      !recordFailed_)
    RecordFailed(record::CannotWrite(record::kReportFile, reportFile_->Path(), reportFile_->Failure()));
}

// Marked "# " so that no log line is taken for one of them.
void Session::Note(const std::string& text) { Printed("# " + text); }

int Session::Run() {
  Application->SetBackend(&loop_);
  Application->Run();
  Application->SetBackend(nullptr);
  return status_;
}

void Session::Message(const TMessageBoxRequest& request) {
  lastMessage_ = request.text;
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
  // Another device than at the last connect that completed (or the same one with other software): a
  // rig counting on the one it had must know.
  const std::pair<std::string, std::string> versions = Versions();
  if (connectedBefore_ && versions != versions_) {
    Note("Another device: its versions differ from the one before (Boot: " + versions_.first +
         ", Program: " + versions_.second + ")");
  }
  versions_ = versions;
  connectedBefore_ = true;
  return true;
}

// A version the device did not answer is printed empty: the label's text is then the request's own.
void Session::PrintDevice() {
  const DeviceData& device = window_.Device();
  if (devices_.empty() || !(devices_.back() == device)) devices_.push_back(device);
  Note("Boot: " + (device.bootAnswered ? device.BootText() : ""));
  Note("Program: " + (device.softwareAnswered ? device.SoftwareText() : ""));
  for (int k = 1; k <= answer::kChannelCount; ++k) Note("Channel " + ChannelItem(k, device.channels[k - 1]));
}

void Session::Expected(ExpectRun::Ended ended, Clock::time_point now) {
  waiting_ = Waiting::Nothing;
  if (reportFile_ == nullptr) return;
  const ExpectRun run{expectText_, expectMs_,
                      std::chrono::duration_cast<std::chrono::milliseconds>(now - expectStarted_), ended};
  ++report_.expects;
  if (ended != ExpectRun::Ended::Seen) ++report_.expectFailures;
  if (!reportFile_->Spool(0, run.Xml()) && !recordFailed_)
    RecordFailed(record::CannotWrite(record::kReportFile, reportFile_->Path(), reportFile_->Failure()));
}

namespace {

// One device's versions and channels as the report names them, after `prefix`: empty where the device
// did not answer or nothing was read.
void AddDevice(std::vector<std::pair<std::string, std::string>>& properties, const std::string& prefix,
               const DeviceData& device) {
  properties.emplace_back(prefix + "boot", device.bootAnswered ? device.BootText() : "");
  properties.emplace_back(prefix + "software", device.softwareAnswered ? device.SoftwareText() : "");
  for (int channel = 1; channel <= answer::kChannelCount; ++channel) {
    char name[16];
    std::snprintf(name, sizeof name, "channel.%02d", channel);
    properties.emplace_back(prefix + name, device.read ? device.ChannelText(channel) : "");
  }
}

}  // namespace

RunEnd Session::Verdict() const {
  switch (status_) {
    case kExitDone: return {};
    case kExitExpectFailed:
    case kExitInputRefused: return {RunEnd::Verdict::Failure, endReason_};
    default: return {RunEnd::Verdict::Error, endReason_};
  }
}

void Session::WriteReport() {
  report_.end = std::chrono::system_clock::now();
  report_.hostname = HostName();
  report_.properties = {{"port", window_.ComboBox1->Text()}};
  AddDevice(report_.properties, "", window_.Device());
  if (devices_.size() > 1)
    for (std::size_t n = 0; n < devices_.size(); ++n)
      AddDevice(report_.properties, "device." + std::to_string(n + 1) + ".", devices_[n]);
  for (auto& count : tally_.Now().Lines()) report_.properties.push_back(std::move(count));
  for (auto& figure : notes_.Counts().Lines()) report_.properties.push_back(std::move(figure));
  for (auto& said : decode::MethodLines()) report_.properties.push_back(std::move(said));
  report_.properties.emplace_back("status", std::to_string(status_));
  report_.ended = Verdict();
  FinishFile(*reportFile_, record::kReportFile, report_.Texts());
}

void Session::FinishFile(record::WholeFile& file, const char* what, const std::vector<std::string>& texts) {
  std::string reason;
  const bool saidBefore = !file.Failure().empty();
  if (file.Finish(texts, reason)) return;
  const std::string said = record::CannotWrite(what, file.Path(), reason);
  if (!saidBefore) Complain(said);
  // The file is lost: whatever the run was, its result is not there. An earlier failure keeps its own
  // status.
  if (status_ == kExitDone || status_ == kExitInputRefused) {
    status_ = kExitRecordFailed;
    endReason_ = said;
  }
}

void Session::End(int status, const std::string& reason) {
  if (ended_) return;
  ended_ = true;
  status_ = status;
  // On one line: a message box's text has its lines (the heading, then the device and the reason).
  endReason_ = reason;
  for (std::size_t at; (at = endReason_.find('\n')) != std::string::npos;) endReason_.replace(at, 1, ": ");
  if (waiting_ == Waiting::Expect) Expected(ExpectRun::Ended::CutShort, Clock::now());
  if (window_.Connected) Click(window_.ConButton);
  CutRoad();
  if (refused_ > 0) {
    const std::string said =
        std::to_string(refused_) + (refused_ == 1 ? " input line" : " input lines") + " refused";
    Complain(said);
    if (status_ == kExitDone) {
      status_ = kExitInputRefused;
      endReason_ = said;
    }
  }
  // A record write that failed after the end was asked for (the report's last line) still counts, and
  // before refused lines.
  if (recordFailed_ && (status_ == kExitDone || status_ == kExitInputRefused)) {
    status_ = kExitRecordFailed;
    endReason_ = recordFailure_;
  }
  // The acceptance file first, so that the report says when it was lost.
  if (acceptanceFile_ != nullptr) {
    const std::vector<std::string> columns(std::begin(decode::kNoteColumns), std::end(decode::kNoteColumns));
    FinishFile(*acceptanceFile_, record::kAcceptanceFile, {record::CsvLine(columns), ""});
  }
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
    End(kExitCannotStart, lastMessage_);
  }
}

void Session::Disconnect(const Command&) {
  if (window_.Connected) {
    Click(window_.ConButton);
    CutRoad();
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
  expectText_ = command.text;
  expectMs_ = command.ms;
  expectStarted_ = Clock::now();
  until_ = expectStarted_ + std::chrono::milliseconds(command.ms);
}

void Session::Summary(const Command&) {
  for (const auto& [name, value] : tally_.Now().Lines()) Note(name + ": " + value);
  for (const auto& [name, value] : notes_.Counts().Lines()) Note(name + ": " + value);
}

void Session::Quit(const Command&) { End(kExitDone); }

void Session::Start() {
  if (!Connected() && !portLost_) End(kExitCannotStart, lastMessage_);
}

bool Session::Reconnecting(Clock::time_point now) {
  if (!portLost_) return true;
  if (!reconnect_) {
    End(kExitPortLost, "the port was lost: " + lostReason_);
    return false;
  }
  if (now < nextTry_) return true;
  nextTry_ = now + kReconnectEvery;
  std::string why;
  const bool opens = window_.PortOpens(&why);
  // A port that is there and is not taken (a file, a folder, /dev/null, another program's) says why,
  // once for each reason.
  if (!why.empty() && why != notTaken_) Note("Port not taken: " + window_.ComboBox1->Text() + ": " + why);
  notTaken_ = why;
  if (!opens) return true;
  Note("Port back: " + window_.ComboBox1->Text());
  portLost_ = false;
  // Gone again before or during the connect: tried again in a second.
  if (!Connected()) portLost_ = true;
  return true;
}

std::pair<std::string, std::string> Session::Versions() const {
  return {window_.Label4->Caption(), window_.Label5->Caption()};
}

Clock::time_point Session::Step(Clock::time_point now) {
  if (const int signal = StopSignal(); signal != 0) {
    End(kExitSignalBase + signal, "stopped by signal " + std::to_string(signal));
    return now;
  }
  if (recordFailed_) {
    End(kExitRecordFailed, recordFailure_);
    return now;
  }
  if (!Reconnecting(now)) return now;
  // Nobody sees this window: its log need not keep what standard output and the files have.
  if (window_.Memo1->Lines.Count() > kLogKept) window_.Memo1->Lines.Clear();
  if (waiting_ == Waiting::Sleep && now >= until_) waiting_ = Waiting::Nothing;
  if (waiting_ == Waiting::Expect) {
    if (Seen(expectText_)) {
      Expected(ExpectRun::Ended::Seen, now);
    } else if (now >= until_) {
      const std::string said =
          "expect: \"" + Shown(expectText_) + "\" not seen within " + std::to_string(expectMs_) + " ms";
      Complain(said);
      Expected(ExpectRun::Ended::TimedOut, now);
      End(kExitExpectFailed, said);
      return now;
    }
  }
  Clock::time_point look = now + kSignalLook;
  if (portLost_) look = std::min(look, nextTry_);
  if (waiting_ != Waiting::Nothing) return std::min(look, until_);
  std::string line;
  switch (input_.Take(line)) {
    case InputLines::Got::Line:
      RunLine(std::move(line));
      return now;  // the next line, once the ticks that are due have run
    case InputLines::Got::End: End(kExitDone); return now;
    case InputLines::Got::Nothing: break;
  }
  return look;
}

void Session::RunLine(std::string line) {
  if (firstLine_) {
    firstLine_ = false;
    // A Windows editor's byte order mark is no part of the first command.
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    // UTF-16 (a byte order mark, or the zero bytes of its ASCII letters) reads as no command at all:
    // refused at once rather than line by line.
    if (line.rfind("\xFF\xFE", 0) == 0 || line.rfind("\xFE\xFF", 0) == 0 ||
        line.find('\0') != std::string::npos) {
      const std::string said = "the input is UTF-16 text; give the commands as UTF-8";
      Complain(said);
      End(kExitInputRefused, said);
      return;
    }
  }
  const Command command = ParseCommand(line);
  if (!command.error.empty()) {
    Complain(command.error);
    ++refused_;
  }
  if (command.row != nullptr) (this->*command.row->run)(command);
}

void StopOnSignal(int signal) {
  stopSignal = signal;
  devlink::StopExchanges();  // a connect under way sends nothing more
}
int StopSignal() { return stopSignal; }

}  // namespace cli
