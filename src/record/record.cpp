#include "record/record.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "record/open_append.h"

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

RecordFile::~RecordFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool RecordFile::Open(const std::string& path, std::string& reason) {
  // Binary: the lines end in LF on Windows too.
  file_ = OpenForAppend(path);
  if (file_ == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

void RecordFile::Write(const std::string& text) {
  if (file_ == nullptr) return;
  const std::string line = Stamp(std::chrono::system_clock::now()) + " " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

}  // namespace record
