#include "monitor/meaning.h"

#include <algorithm>
#include <cstdio>

#include "decode/decoder.h"
#include "link/frames.h"

namespace monitor {

namespace {

std::string Code(const char* what, Byte code) {
  char text[32];
  std::snprintf(text, sizeof text, "%s %02Xh", what, code);
  return text;
}

}  // namespace

std::string HostMeaning(const std::vector<Byte>& frame) {
  for (const NamedFrame& named : kAllFrames) {
    const StoredFrame& stored = *named.frame;
    if (frame.size() == stored.Length() && std::equal(frame.begin(), frame.end(), stored.Frame()))
      return std::string(named.name);
  }
  return Code("command", frame.at(2));
}

std::string DeviceMeaning(const std::vector<Byte>& frame) {
  const Byte status = frame.at(2);
  const bool carriesSecond = frame.size() > kMinLength;
  for (const decode::AnswerRow& row : decode::AnswerTable) {
    if (row.code != status) continue;
    if (row.detail == decode::kAnyDetail || (carriesSecond && frame[3] == row.detail)) return row.line;
  }
  return Code("status", status);
}

}  // namespace monitor
