#include "app/common/recording.h"

#include <utility>

#include "link/link.h"

namespace {

const char* const kLog = "log";
const char* const kTrace = "trace";

}  // namespace

bool Recording::Open(const Options& options, std::string& error) {
  std::string reason;
  const auto refused = [&](const char* what, const std::string& path) {
    error = "cannot open the " + std::string(what) + " file " + path + ": " + reason;
    return false;
  };
  // Both paths are looked at before either opens: a device as the trace leaves no log file behind.
  for (const auto& [path, what] : {std::pair{&options.log, kLog}, std::pair{&options.trace, kTrace}}) {
    if (!path->empty() && !record::RecordFile::Allowed(*path, reason)) return refused(what, *path);
  }
  if (!options.log.empty() && !log_.Open(options.log, reason)) return refused(kLog, options.log);
  if (!options.trace.empty() && !trace_.Open(options.trace, reason)) {
    log_.Discard();
    return refused(kTrace, options.trace);
  }
  return true;
}

void Recording::Discard() {
  lostHeard_.Reset();
  marksHeard_.Reset();
  lineHeard_.Reset();
  logHeard_.Reset();
  log_.Discard();
  trace_.Discard();
}

void Recording::Write(record::RecordFile& file, const char* what, const std::string& text) {
  const bool failedBefore = !file.Failure().empty();
  if (file.Write(text) || failedBefore || !OnFailure) return;
  const std::string message =
      "cannot write the " + std::string(what) + " file " + file.Path() + ": " + file.Failure();
  // Not in the middle of the exchange that wrote: a message box goes on ticking the timers.
  Application->AfterHandler([handler = OnFailure, message] { handler(message); });
}

void Recording::Attach(TMain& window) {
  if (log_.IsOpen())
    logHeard_ =
        window.Memo1->Lines.ListenToAdded([this](const std::string& line) { Write(log_, kLog, line); });
  if (trace_.IsOpen()) {
    lineHeard_ = devlink::TapLine([this](devlink::Direction direction, const Byte* bytes, std::size_t count) {
      Write(trace_, kTrace,
            (direction == devlink::Direction::Sent ? "TX " : "RX ") + record::HexBytes(bytes, count));
    });
    // A receive that waited for a frame's rest, or read something that is not a frame's head: said
    // before the RX line of its bytes.
    marksHeard_ = devlink::TapReceive([this](const devlink::ReceiveMark& mark) {
      if (mark.waited)
        Write(trace_, kTrace,
              "WAIT " + std::to_string(mark.waitedMs) + " ms for the frame's rest: " +
                  std::to_string(mark.late) + " of " + std::to_string(mark.missing) + " bytes");
      if (mark.notFrame)
        Write(trace_, kTrace,
              "NOT A FRAME: the read begins with " + record::HexBytes(&mark.first, 1) + "h, not FCh");
    });
    lostHeard_ = window.ListenToPortLost(
        [this](const std::string&, const std::string& reason) { Write(trace_, kTrace, "LOST " + reason); });
  }
}
