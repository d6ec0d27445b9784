#include "app/common/recording.h"

#include <utility>

#include "link/link.h"

using record::kLogFile;
using record::kTraceFile;

bool Recording::Open(const Options& options, std::string& error) {
  std::string reason;
  const auto refused = [&](const char* what, const std::string& path) {
    error = record::CannotOpen(what, path, reason);
    return false;
  };
  // Both paths are looked at before either opens: a device as the trace leaves no log file behind.
  for (const auto& [path, what] :
       {std::pair{&options.log, kLogFile}, std::pair{&options.trace, kTraceFile}}) {
    if (!path->empty() && !record::RecordFile::Allowed(*path, reason)) return refused(what, *path);
  }
  if (!options.log.empty() && !log_.Open(options.log, reason)) return refused(kLogFile, options.log);
  if (!options.trace.empty() && !trace_.Open(options.trace, reason)) {
    log_.Discard();
    return refused(kTraceFile, options.trace);
  }
  return true;
}

void Recording::Discard() {
  lostHeard_.Reset();
  notesHeard_.Reset();
  lineHeard_.Reset();
  logHeard_.Reset();
  log_.Discard();
  trace_.Discard();
}

void Recording::Write(record::RecordFile& file, const char* what, const std::string& text) {
  const bool failedBefore = !file.Failure().empty();
  if (file.Write(text) || failedBefore || !OnFailure) return;
  const std::string message = record::CannotWrite(what, file.Path(), file.Failure());
  // Not in the middle of the exchange that wrote: a message box goes on ticking the timers.
  Application->AfterHandler([handler = OnFailure, message] { handler(message); });
}

void Recording::Attach(TMain& window) {
  if (log_.IsOpen())
    logHeard_ =
        window.Memo1->Lines.ListenToAdded([this](const std::string& line) { Write(log_, kLogFile, line); });
  if (trace_.IsOpen()) {
    lineHeard_ = devlink::TapLine([this](devlink::Direction direction, const Byte* bytes, std::size_t count) {
      Write(trace_, kTraceFile,
            record::TraceBytes(
                direction == devlink::Direction::Sent ? record::Traced::Sent : record::Traced::Received,
                bytes, count));
    });
    lostHeard_ = window.ListenToPortLost([this](const std::string&, const std::string& reason) {
      Write(trace_, kTraceFile, record::TraceLost(reason));
    });
    // A receive that waited for a frame's rest, a read that is not a frame's head (before the RX line
    // of its bytes), a network port's round trip at open.
    notesHeard_ = devlink::TapNotes([this](const devlink::LinkNote& note) {
      switch (note.kind) {
        case devlink::LinkNote::kWaited:
          return Write(trace_, kTraceFile, record::TraceWaited(note.ms, note.late, note.missing));
        case devlink::LinkNote::kNotFrame:
          return Write(trace_, kTraceFile, record::TraceNotFrame(note.first));
        case devlink::LinkNote::kRoundTrip: return Write(trace_, kTraceFile, record::TraceRoundTrip(note.ms));
        case devlink::LinkNote::kHeldBack:
          return Write(trace_, kTraceFile, record::TraceHeldBack(note.reason));
        case devlink::LinkNote::kTaken: return Write(trace_, kTraceFile, record::TraceTaken());
      }
    });
  }
}
