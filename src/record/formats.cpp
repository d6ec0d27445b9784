#include "record/formats.h"

#include <cstdio>
#include <ctime>

namespace record {

std::string Stamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const std::time_t seconds = system_clock::to_time_t(when);
  const auto millis = duration_cast<milliseconds>(when.time_since_epoch()).count() % 1000;
  // One thread writes the record, so localtime's shared result is safe here.
  const std::tm* local = std::localtime(&seconds);
  char text[40];
  std::size_t n = local != nullptr ? std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local) : 0;
  if (n == 0)
    n = static_cast<std::size_t>(std::snprintf(text, sizeof text, "%lld", static_cast<long long>(seconds)));
  std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(millis < 0 ? millis + 1000 : millis));
  return text;
}

std::string HexBytes(const unsigned char* bytes, std::size_t count) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
  return text;
}

std::string Stamped(std::chrono::system_clock::time_point when, const std::string& text) {
  return Stamp(when) + " " + text;
}

std::string TraceBytes(Traced direction, const unsigned char* bytes, std::size_t count) {
  return (direction == Traced::Sent ? "TX " : "RX ") + HexBytes(bytes, count);
}

std::string TraceLost(const std::string& reason) { return "LOST " + reason; }

std::string TraceWaited(int ms, int late, int missing) {
  return "WAIT " + std::to_string(ms) + " ms for the frame's rest: " + std::to_string(late) + " of " +
         std::to_string(missing) + " bytes";
}

std::string TraceNotFrame(unsigned char first) {
  return "NOT A FRAME: the read begins with " + HexBytes(&first, 1) + "h, not FCh";
}

std::string TraceRoundTrip(int ms) {
  return "ROUND TRIP " + std::to_string(ms) + " ms: each read waits 65 ms and this long";
}

std::string TraceHeldBack(const std::string& reason) { return "HELD BACK: " + reason; }

std::string TraceTaken() { return "TAKEN: the server takes requests again"; }

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    const std::string& field = fields[i];
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      line += field;
      continue;
    }
    line += '"';
    for (const char c : field) line += c == '"' ? std::string("\"\"") : std::string(1, c);
    line += '"';
  }
  return line + "\n";
}

std::string CannotOpen(const char* what, const std::string& path, const std::string& reason) {
  return "cannot open the " + std::string(what) + " file " + path + ": " + reason;
}

std::string CannotWrite(const char* what, const std::string& path, const std::string& reason) {
  return "cannot write the " + std::string(what) + " file " + path + ": " + reason;
}

}  // namespace record
