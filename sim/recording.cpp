#include "recording.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include "command.h"

namespace sim {

namespace {

// "2026-12-16 18:22:35.762 ": 24 characters.
constexpr std::size_t kStampLength = 24;

// Days from 1970-01-01 to a date of the Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The line's time in milliseconds (on a scale of its own: only differences count), when it begins with
// one.
std::optional<long long> Stamp(std::string_view line) {
  if (line.size() < kStampLength) return std::nullopt;
  const char* form = "dddd-dd-dd dd:dd:dd.ddd ";
  for (std::size_t i = 0; i < kStampLength; ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (form[i] == 'd' ? !digit : line[i] != form[i]) return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t n) {
    long long v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (line[i] - '0');
    return v;
  };
  const long long month = number(5, 2), day = number(8, 2), hour = number(11, 2), minute = number(14, 2),
                  second = number(17, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  const long long days =
      DaysFromCivil(number(0, 4), static_cast<unsigned>(month), static_cast<unsigned>(day));
  return ((days * 24 + hour) * 60 + minute) * 60'000 + second * 1000 + number(20, 3);
}

// The device's bytes, each with the exchange it belongs to, framed as they come.
class DeviceStream {
 public:
  explicit DeviceStream(std::vector<Exchange>& exchanges) : exchanges_(exchanges) {}

  // Bytes that belong to the exchange `owner` (-1: to none, they answer no frame of the story).
  void Add(const Bytes& bytes, long owner) {
    for (std::uint8_t b : bytes) pending_.push_back({b, owner});
    Frame();
  }
  // At the file's end: a SYNC still waiting for the bytes its length asks for begins no frame; the
  // frames among those bytes are taken.
  void Finish() {
    while (!pending_.empty()) {
      pending_.erase(pending_.begin());
      Frame();
    }
  }
  // Whole frames as they are, each given to its exchange; bytes of no frame dropped.
  void AddFrame(const Bytes& frame, long owner) {
    pending_.clear();
    Give(frame, owner);
  }

 private:
  struct Held {
    std::uint8_t byte;
    long owner;
  };
  void Frame() {
    for (;;) {
      std::size_t skip = 0;
      while (skip < pending_.size() && pending_[skip].byte != kSync) ++skip;
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(skip));
      if (pending_.size() < 2) return;
      const std::size_t length = pending_[1].byte;
      if (length < kMinFrame) {
        pending_.erase(pending_.begin());
        continue;
      }
      if (pending_.size() < length) return;
      Bytes frame;
      for (std::size_t i = 0; i < length; ++i) frame.push_back(pending_[i].byte);
      if (!CheckOk(frame)) {
        // No frame begins at this SYNC: look for the next one among the bytes it took.
        pending_.erase(pending_.begin());
        continue;
      }
      Give(frame, pending_.front().owner);
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(length));
    }
  }
  void Give(const Bytes& frame, long owner) {
    if (owner >= 0) exchanges_[static_cast<std::size_t>(owner)].answers.push_back(frame);
  }

  std::vector<Exchange>& exchanges_;
  std::vector<Held> pending_;
};

// A host's write: whole sound frames, one after the other.
std::optional<std::vector<Bytes>> WholeFrames(const Bytes& bytes) {
  std::vector<Bytes> frames;
  for (std::size_t at = 0; at < bytes.size();) {
    if (bytes[at] != kSync || at + 1 >= bytes.size()) return std::nullopt;
    const std::size_t length = bytes[at + 1];
    if (length < kMinFrame || at + length > bytes.size()) return std::nullopt;
    Bytes frame(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + length));
    if (!CheckOk(frame)) return std::nullopt;
    frames.push_back(std::move(frame));
    at += length;
  }
  if (frames.empty()) return std::nullopt;
  return frames;
}

}  // namespace

std::string RecordingError::Text() const {
  return line == 0 ? why : "line " + std::to_string(line) + ": " + why;
}

std::variant<Recording, RecordingError> ParseRecording(std::string_view text) {
  Recording recording;
  DeviceStream device(recording.exchanges);
  long owner = -1;  // the exchange the device's bytes now belong to
  std::optional<long long> first;
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    ++number;
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
      return RecordingError{number, "the file ends inside this line: the recording was cut short"};
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const auto stamp = Stamp(line);
    if (!stamp) return RecordingError{number, "no time at its head (2026-12-16 18:22:35.762 ...)"};
    if (!first) first = *stamp;
    std::string_view rest = line.substr(kStampLength);
    const std::size_t blank = rest.find(' ');
    const std::string_view kind = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    const bool traced = kind == "TX" || kind == "RX";
    if (!traced && kind != "host" && kind != "device") continue;  // a mark or a note
    // A monitor's line: the bytes, then two blanks and what they mean ("[junk]" and the like when they
    // are no sound frame).
    std::string_view meaning;
    if (!traced) {
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      const std::size_t two = rest.find("  ");
      if (two != std::string_view::npos) {
        meaning = rest.substr(two + 2);
        rest = rest.substr(0, two);
      }
    }
    const auto bytes = ParseHex(rest);
    if (!bytes || bytes->empty())
      return RecordingError{number,
                            std::string(kind) + " wants bytes in hex, found '" + Printable(rest) + "'"};
    const bool whole = !traced && !(meaning.size() > 0 && meaning.front() == '[');
    if (kind == "TX" || kind == "host") {
      std::vector<Bytes> frames;
      if (kind == "TX") {
        auto sound = WholeFrames(*bytes);
        if (!sound) return RecordingError{number, "a write that is not whole frames with their check bytes"};
        frames = std::move(*sound);
      } else if (whole) {
        if (auto sound = WholeFrames(*bytes)) frames = std::move(*sound);
      }
      // A host's piece that is no frame (a monitor heard junk or bad check bytes) opens no exchange: what
      // answers it belongs to none.
      owner = -1;
      for (Bytes& frame : frames) {
        recording.exchanges.push_back({std::move(frame), {}, *stamp - *first, number});
        owner = static_cast<long>(recording.exchanges.size()) - 1;
      }
    } else if (kind == "RX") {
      device.Add(*bytes, owner);
    } else if (whole) {
      if (auto sound = WholeFrames(*bytes))
        for (const Bytes& frame : *sound) device.AddFrame(frame, owner);
    }
  }
  device.Finish();
  if (recording.exchanges.empty()) return RecordingError{0, "it holds no frame the host sent"};
  return recording;
}

std::variant<Recording, RecordingError> ReadRecording(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return RecordingError{0, std::strerror(errno)};
  if (S_ISDIR(info.st_mode)) return RecordingError{0, "it is a folder"};
  std::ifstream file(path, std::ios::binary);
  if (!file) return RecordingError{0, std::strerror(errno)};
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return RecordingError{0, "it cannot be read"};
  return ParseRecording(text.str());
}

}  // namespace sim
