#include "recording.h"

#include <sys/stat.h>

#include <algorithm>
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
// A host waits 65 ms for an answer before its next frame: an answer stamped with the next frame may be
// one to a frame sent this long before.
constexpr long long kTiedMs = 100;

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
  // A whole frame a monitor heard at `at`, after the host's frame `owner`. A monitor puts the host's
  // frame first among frames of the same time, and its times are a read's (to an adapter's 16 ms),
  // so an answer may be stamped with the request that followed it: a frame is given to the first of
  // the host's frames of its time, and the one before them when sent within kTiedMs, that has no
  // answer yet and is no acknowledgement; to `owner` when none has.
  void AddFrame(const Bytes& frame, long owner, long long at) {
    pending_.clear();
    if (owner < 0) return;
    long first = owner;
    while (first > 0 && exchanges_[static_cast<std::size_t>(first)].atMs == at) --first;
    if (at - exchanges_[static_cast<std::size_t>(first)].atMs > kTiedMs) ++first;
    const Bytes ack = MakeFrame({0x50});
    for (long i = first; i < owner; ++i) {
      const Exchange& e = exchanges_[static_cast<std::size_t>(i)];
      if (e.answers.empty() && e.host != ack) return Give(frame, i);
    }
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

namespace {

// A pcapng capture, read block by block; little-endian or big-endian as its section says.
std::variant<Recording, RecordingError> ParseCapture(std::string_view data) {
  Recording recording;
  recording.unit = "packet";
  DeviceStream device(recording.exchanges);
  long owner = -1;
  bool big = false;
  auto u16 = [&](std::size_t at) {
    const auto a = static_cast<std::uint8_t>(data[at]), b = static_cast<std::uint8_t>(data[at + 1]);
    return static_cast<std::uint32_t>(big ? (a << 8) | b : (b << 8) | a);
  };
  auto u32 = [&](std::size_t at) {
    return big ? (u16(at) << 16) | u16(at + 2) : (u16(at + 2) << 16) | u16(at);
  };
  std::vector<long long>
      perSecond;  // each interface's time stamp units (if_tsresol; microseconds unless said)
  std::optional<long long> first;
  long long at0 = 0;
  std::size_t blockNumber = 0, packet = 0;
  for (std::size_t at = 0; at < data.size();) {
    ++blockNumber;
    auto refuse = [&](const std::string& why) { return RecordingError{blockNumber, why, "block"}; };
    if (data.size() - at < 12) return refuse("the file ends inside this block: the capture was cut short");
    const std::uint32_t type = u32(at);
    if (type == 0x0A0D0D0A) {
      if (data.size() - at < 16) return refuse("the file ends inside this block: the capture was cut short");
      const auto magic = static_cast<std::uint8_t>(data[at + 8]);
      if (magic != 0x4D && magic != 0x1A) return refuse("a section header without its byte-order magic");
      big = magic == 0x1A;
      perSecond.clear();
    }
    const std::uint32_t length = u32(at + 4);
    if (length < 12 || length % 4 != 0) return refuse("a block length of " + std::to_string(length));
    if (length > data.size() - at)
      return refuse("the file ends inside this block: the capture was cut short");
    if (u32(at + length - 4) != length) return refuse("the block's two lengths differ: it is damaged");
    const std::size_t bodyAt = at + 8, bodySize = length - 12;
    at += length;
    // The options after a block's fixed part: code, length, value padded to four bytes.
    auto options = [&](std::size_t from, auto&& take) {
      for (std::size_t o = from; o + 4 <= bodySize;) {
        const std::uint32_t code = u16(bodyAt + o), size = u16(bodyAt + o + 2);
        if (code == 0 || o + 4 + size > bodySize) return;
        take(code, bodyAt + o + 4, size);
        o += 4 + (size + 3) / 4 * 4;
      }
    };
    if (type == 1) {  // an interface
      if (bodySize < 8) return refuse("an interface's block too short");
      if (u16(bodyAt) != 147)
        return refuse("an interface of link type " + std::to_string(u16(bodyAt)) +
                      ", not an ID-003 line's 147");
      long long units = 1'000'000;
      options(8, [&](std::uint32_t code, std::size_t value, std::uint32_t size) {
        if (code != 9 || size != 1) return;
        const auto r = static_cast<std::uint8_t>(data[value]);
        units = 1;
        for (int i = 0; i < (r & 0x7F) && units < 1'000'000'000'000LL; ++i) units *= (r & 0x80) ? 2 : 10;
      });
      perSecond.push_back(units);
      continue;
    }
    if (type != 6) continue;  // a section header, statistics, names: nothing of the line
    ++packet;
    if (bodySize < 20) return refuse("a packet's block too short");
    const std::uint32_t id = u32(bodyAt), captured = u32(bodyAt + 12);
    if (id >= perSecond.size()) return refuse("a packet on an interface the capture did not describe");
    if (captured > bodySize - 20) return refuse("a packet longer than its block");
    std::optional<std::uint32_t> flags;
    options(20 + (captured + 3) / 4 * 4, [&](std::uint32_t code, std::size_t value, std::uint32_t size) {
      if (code == 2 && size == 4) flags = u32(value);
    });
    const std::uint32_t way = flags.value_or(0) & 3;
    if (way == 0 || way == 3)
      return refuse("packet " + std::to_string(packet) + " says neither inbound nor outbound");
    const unsigned long long stamp =
        (static_cast<unsigned long long>(u32(bodyAt + 4)) << 32) | u32(bodyAt + 8);
    const auto units = static_cast<unsigned long long>(perSecond[id]);
    // Seconds since 1970, held below 10^12 (some 31 000 years), so that milliseconds never overflow.
    const unsigned long long seconds = std::min(stamp / units, 1'000'000'000'000ULL);
    const auto ms = static_cast<long long>(seconds * 1000 + stamp % units * 1000 / units);
    if (!first) first = ms;
    at0 = std::max(at0, ms - *first);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data() + bodyAt + 20);
    const auto sound = WholeFrames(Bytes(bytes, bytes + captured));
    if (way == 2) {  // outbound: the host's
      owner = -1;
      if (sound)
        for (const Bytes& frame : *sound) {
          recording.exchanges.push_back({frame, {}, at0, packet});
          owner = static_cast<long>(recording.exchanges.size()) - 1;
        }
    } else if (sound) {
      for (const Bytes& frame : *sound) device.AddFrame(frame, owner, at0);
    }
  }
  if (recording.exchanges.empty()) return RecordingError{0, "it holds no frame the host sent"};
  return recording;
}

}  // namespace

std::string RecordingError::Text() const {
  return line == 0 ? why : std::string(unit) + " " + std::to_string(line) + ": " + why;
}

std::variant<Recording, RecordingError> ParseRecording(std::string_view text) {
  if (text.size() >= 4 && text.substr(0, 4) == std::string_view("\x0A\x0D\x0D\x0A", 4))
    return ParseCapture(text);
  Recording recording;
  DeviceStream device(recording.exchanges);
  long owner = -1;  // the exchange the device's bytes now belong to
  std::optional<long long> first;
  long long at0 = 0;  // the line's time from the first line's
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
    // Times never go back: a clock set back (a trace appended to across sessions) counts as no time.
    at0 = std::max(at0, *stamp - *first);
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
        recording.exchanges.push_back({std::move(frame), {}, at0, number});
        owner = static_cast<long>(recording.exchanges.size()) - 1;
      }
    } else if (kind == "RX") {
      device.Add(*bytes, owner);
    } else if (whole) {
      if (auto sound = WholeFrames(*bytes))
        for (const Bytes& frame : *sound) device.AddFrame(frame, owner, at0);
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
