#include "app/options.h"

#include <cstring>

#include "link/link.h"

bool ParseOptions(const std::vector<std::string>& words, bool withPort, Options& options,
                  std::string& error) {
  const std::size_t count = words.size();
  for (std::size_t i = 1; i < count; ++i) {
    std::string word = words[i];
    if (word == "--help" || word == "-h") {
      options.help = true;
      continue;
    }
    if (word == "--version") {
      options.version = true;
      continue;
    }
    std::string value;
    bool joined = false;
    if (const auto equals = word.find('='); word.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = word.substr(equals + 1);
      word.erase(equals);
      joined = true;
    }
    std::string* target = word == "--log" ? &options.log : word == "--trace" ? &options.trace : nullptr;
    if (withPort && word == "--port") target = &options.port;
    if (target == nullptr) {
      error = "unknown option: " + words[i];
      return false;
    }
    if (!joined) {
      if (i + 1 >= count) {
        error = word + " needs a value";
        return false;
      }
      value = words[++i];
    }
    if (value.empty()) {
      error = word + " needs a value";
      return false;
    }
    *target = value;
  }
  return true;
}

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
