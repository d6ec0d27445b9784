#include "app/common/recording.h"

#include "link/link.h"

bool Recording::Open(const Options& options, std::string& error) {
  std::string reason;
  if (!options.log.empty() && !log_.Open(options.log, reason)) {
    error = "cannot open the log file " + options.log + ": " + reason;
    return false;
  }
  if (!options.trace.empty() && !trace_.Open(options.trace, reason)) {
    error = "cannot open the trace file " + options.trace + ": " + reason;
    return false;
  }
  return true;
}

void Recording::Attach(TMain& window) {
  if (log_.IsOpen())
    logHeard_ = window.Memo1->Lines.ListenToAdded([this](const std::string& line) { log_.Write(line); });
  if (trace_.IsOpen()) {
    lineHeard_ = devlink::TapLine([this](devlink::Direction direction, const Byte* bytes, std::size_t count) {
      trace_.Write((direction == devlink::Direction::Sent ? "TX " : "RX ") + record::HexBytes(bytes, count));
    });
  }
}
