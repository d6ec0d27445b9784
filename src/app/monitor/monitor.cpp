#include "app/monitor/monitor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/listen.h"
#include "monitor/framer.h"
#include "monitor/timeline.h"
#include "port_names.h"
#include "record/pcapng.h"
#include "record/record.h"

namespace monitor {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

// How long the line may pause inside a frame before it is cut: longer than a USB adapter's default
// latency timer (16 ms), which holds received bytes back that long, and far shorter than the pause
// before any frame that follows another in the same direction (a poll every 200 ms, an answer 65 ms
// at the most after its request).
constexpr Micros kSilence = 20000;
// A read waits this long for a first byte, so the main thread hears of a quiet port and a stop this
// often.
constexpr DWORD kReadWaitMs = 10;
constexpr auto kReopenEvery = std::chrono::seconds(1);

using Steady = std::chrono::steady_clock;
using Wall = std::chrono::system_clock;

struct Clock {
  Steady::time_point steady0 = Steady::now();
  Wall::time_point wall0 = Wall::now();
  Micros Now() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - steady0).count();
  }
  Wall::time_point WallOf(Micros at) const {
    return wall0 + std::chrono::duration_cast<Wall::duration>(std::chrono::microseconds(at));
  }
};

// What a port's thread tells the main thread.
struct Event {
  enum class Kind { Bytes, Quiet, Lost, Back };
  Direction from;
  Kind kind;
  Micros at;
  std::vector<Byte> bytes;
  std::string text;  // Lost: the reason
};

class Events {
 public:
  void Push(Event event) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      events_.push_back(std::move(event));
    }
    ready_.notify_one();
  }
  std::deque<Event> Take(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> guard(lock_);
    ready_.wait_for(guard, wait, [this] { return !events_.empty(); });
    std::deque<Event> taken;
    taken.swap(events_);
    return taken;
  }

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<Event> events_;
};

// One monitored port and the thread that reads it.
struct Port {
  Direction from;
  std::string name;    // as given
  std::string device;  // what it stands for here
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool lost = false;  // the main thread's view
  Framer framer{kSilence};
  int interface = -1;
  std::thread reader;
};

void Read(Port& port, const Clock& clock, Events& events, bool reconnect, const std::atomic<bool>& stopping) {
  Byte bytes[1024];
  while (!stopping) {
    DWORD got = 0, error = 0;
    const bool read = devlink::ListenRead(port.handle, bytes, sizeof bytes, got, error);
    const Micros at = clock.Now();
    if (got > 0)
      events.Push({port.from, Event::Kind::Bytes, at, std::vector<Byte>(bytes, bytes + got), {}});
    else if (read)
      events.Push({port.from, Event::Kind::Quiet, at, {}, {}});
    if (read) continue;
    // Any failed read ends this port: a device gone (port_lost.h) or a handle that no longer
    // reads; reading it again would only fail again, at once.
    events.Push({port.from, Event::Kind::Lost, at, {}, comm::DescribeError(error)});
    devlink::CloseListening(port.handle);
    port.handle = INVALID_HANDLE_VALUE;
    if (!reconnect) return;
    while (!stopping && port.handle == INVALID_HANDLE_VALUE) {
      const Steady::time_point next = Steady::now() + kReopenEvery;
      while (!stopping && Steady::now() < next)
        std::this_thread::sleep_for(std::chrono::milliseconds(kReadWaitMs));
      if (stopping) break;
      std::string device, reason;
      port.handle = devlink::OpenListening(port.name, kReadWaitMs, device, reason);
    }
    if (port.handle != INVALID_HANDLE_VALUE) events.Push({port.from, Event::Kind::Back, clock.Now(), {}, {}});
  }
}

// Where each piece goes: standard output, the log, the capture.
class Output {
 public:
  Output(const Clock& clock, record::RecordFile& log, record::PcapngFile& pcap, bool answerTimes)
      : clock_(clock), log_(log), pcap_(pcap), narrator_(answerTimes) {}

  void Interface(Direction from, int interface) { (from == Direction::Host ? host_ : device_) = interface; }

  void Give(const Heard& heard) {
    const Wall::time_point when = clock_.WallOf(heard.piece.at);
    Say(narrator_.Line(heard), when);
    if (!pcap_.IsOpen()) return;
    const Piece& piece = heard.piece;
    std::uint32_t errors = 0;
    std::string comment;
    switch (piece.kind) {
      case Piece::Kind::Frame: break;
      case Piece::Kind::BadCheck:
        errors = record::PcapngFile::kBadCheck;
        comment = "bad check bytes";
        break;
      case Piece::Kind::Cut:
        errors = record::PcapngFile::kTooShort;
        comment = "cut";
        break;
      case Piece::Kind::Junk: comment = "junk"; break;
    }
    const bool host = heard.from == Direction::Host;
    if (!pcap_.Write(host ? host_ : device_, when, piece.bytes.data(), piece.bytes.size(),
                     host ? record::PcapngFile::Way::Outbound : record::PcapngFile::Way::Inbound, errors,
                     comment))
      Failed(record::kCaptureFile, pcap_.Path(), pcap_.Failure());
  }

  // A line of the monitor's own ("# ..."), at a time.
  void Say(const std::string& text, Wall::time_point when) {
    const std::string line = record::Stamped(when, text) + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    if (log_.IsOpen() && !log_.Write(text, when)) Failed(record::kLogFile, log_.Path(), log_.Failure());
  }
  void Note(const std::string& text) { Say("# " + text, Wall::now()); }

  bool WriteFailed() const { return writeFailed_; }

 private:
  void Failed(const char* what, const std::string& path, const std::string& reason) {
    if (writeFailed_) return;
    writeFailed_ = true;
    std::fprintf(stderr, "zanbrel-monitor: %s\n", record::CannotWrite(what, path, reason).c_str());
  }

  const Clock& clock_;
  record::RecordFile& log_;
  record::PcapngFile& pcap_;
  Narrator narrator_;
  int host_ = 0, device_ = 0;
  bool writeFailed_ = false;
};

// What the times can tell, said once for each port at the start.
std::string Resolution(const std::string& name, const std::string& device) {
  if (name.rfind("rfc2217://", 0) == 0)
    return "times as the network delivers the server's bytes (its own buffering unknown)";
  // A USB serial adapter holds what it received up to its latency timer before it sends it on.
  const std::string base = device.substr(device.find_last_of('/') + 1);
  std::ifstream latency("/sys/class/tty/" + base + "/device/latency_timer");
  int ms = -1;
  if (!base.empty() && latency >> ms)
    return "times to about " + std::to_string(ms) + " ms (the adapter's latency timer)";
  return "times as the reads return (a USB adapter's latency timer, 16 ms unless set lower, hides "
         "shorter gaps)";
}

bool OpenFiles(const Options& options, record::RecordFile& log, record::PcapngFile& pcap,
               std::string& error) {
  std::string reason;
  if (!options.log.empty() && !log.Open(options.log, reason)) {
    error = record::CannotOpen(record::kLogFile, options.log, reason);
    return false;
  }
  if (!options.pcap.empty() && !pcap.Open(options.pcap, reason)) {
    error = record::CannotOpen(record::kCaptureFile, options.pcap, reason);
    return false;
  }
  return true;
}

int Ended(const Output& output, int status) {
  if (output.WriteFailed() && status == kStatusDone) return kStatusWriteFailed;
  return status;
}

// --from-trace: "YYYY-MM-DD HH:MM:SS.mmm TX FC 05 ..." lines; the rest is skipped.
bool ParseTraceLine(const std::string& line, Direction& from, Micros& at, std::vector<Byte>& bytes) {
  std::tm local{};
  int millis = 0;
  char way[3] = {};
  int used = 0;
  if (std::sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d %2s%n", &local.tm_year, &local.tm_mon,
                  &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &millis, way, &used) != 8)
    return false;
  const std::string direction = way;
  if (direction != "TX" && direction != "RX") return false;
  from = direction == "TX" ? Direction::Host : Direction::Device;
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return false;
  at = static_cast<Micros>(seconds) * 1000000 + static_cast<Micros>(millis) * 1000;
  bytes.clear();
  std::istringstream hex(line.substr(static_cast<std::size_t>(used)));
  for (std::string word; hex >> word;) {
    if (word.size() != 2) return false;
    bytes.push_back(static_cast<Byte>(std::stoul(word, nullptr, 16)));
  }
  return !bytes.empty();
}

int FromTrace(const Options& options) {
  std::ifstream trace(options.fromTrace, std::ios::binary);
  if (!trace) {
    std::fprintf(stderr, "zanbrel-monitor: cannot read the trace %s\n", options.fromTrace.c_str());
    return kCannotStart;
  }
  record::RecordFile log;
  record::PcapngFile pcap;
  std::string error;
  if (!OpenFiles(options, log, pcap, error)) {
    std::fprintf(stderr, "zanbrel-monitor: %s\n", error.c_str());
    return kCannotStart;
  }
  // The trace's times are wall times already: the clock's origin is 1970.
  Clock clock;
  clock.steady0 = Steady::time_point();
  clock.wall0 = Wall::time_point();
  Output output(clock, log, pcap, false);
  if (pcap.IsOpen()) {
    output.Interface(Direction::Host, pcap.AddInterface(options.fromTrace + " TX"));
    output.Interface(Direction::Device, pcap.AddInterface(options.fromTrace + " RX"));
  }
  Framer host(0), device(0);
  Timeline timeline;
  std::vector<Byte> bytes;
  for (std::string line; std::getline(trace, line);) {
    Direction from = Direction::Host;
    Micros at = 0;
    if (!ParseTraceLine(line, from, at, bytes)) continue;
    Framer& framer = from == Direction::Host ? host : device;
    framer.Feed(bytes.data(), bytes.size(), at);
    timeline.Add(from, framer.Take());
    for (const Heard& heard : timeline.Release(host.Horizon(), device.Horizon())) output.Give(heard);
  }
  host.End();
  device.End();
  timeline.Add(Direction::Host, host.Take());
  timeline.Add(Direction::Device, device.Take());
  for (const Heard& heard : timeline.ReleaseAll()) output.Give(heard);
  return Ended(output, kStatusDone);
}

int Listen(const Options& options) {
  std::vector<std::unique_ptr<Port>> ports;
  for (const auto& [from, name] :
       {std::pair{Direction::Host, options.host}, std::pair{Direction::Device, options.device}}) {
    if (name.empty()) continue;
    auto port = std::make_unique<Port>();
    port->from = from;
    port->name = name;
    std::string reason;
    port->handle = devlink::OpenListening(name, kReadWaitMs, port->device, reason);
    if (port->handle == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "zanbrel-monitor: cannot open %s (--%s): %s\n", name.c_str(), DirectionName(from),
                   reason.c_str());
      for (auto& open : ports) devlink::CloseListening(open->handle);
      return kCannotStart;
    }
    ports.push_back(std::move(port));
  }
  record::RecordFile log;
  record::PcapngFile pcap;
  std::string error;
  if (!OpenFiles(options, log, pcap, error)) {
    std::fprintf(stderr, "zanbrel-monitor: %s\n", error.c_str());
    for (auto& port : ports) devlink::CloseListening(port->handle);
    return kCannotStart;
  }

  Clock clock;
  Output output(clock, log, pcap, true);
  for (auto& port : ports) {
    if (pcap.IsOpen()) output.Interface(port->from, pcap.AddInterface(port->name));
    output.Note(std::string(DirectionName(port->from)) + ": " + port->device + ", read only at 9600 8E1; " +
                Resolution(port->name, port->device));
  }

  Events events;
  std::atomic<bool> stopping{false};
  for (auto& port : ports)
    port->reader = std::thread(Read, std::ref(*port), std::cref(clock), std::ref(events), options.reconnect,
                               std::cref(stopping));

  Timeline timeline;
  auto portOf = [&ports](Direction from) -> Port& {
    for (auto& port : ports)
      if (port->from == from) return *port;
    return *ports.front();  // an event comes only from a port there is
  };
  auto horizon = [&ports](Direction from) {
    for (auto& port : ports)
      if (port->from == from && !port->lost) return port->framer.Horizon();
    return kNever;
  };
  auto give = [&](Micros hostHorizon, Micros deviceHorizon) {
    for (auto& port : ports) timeline.Add(port->from, port->framer.Take());
    for (const Heard& heard : timeline.Release(hostHorizon, deviceHorizon)) output.Give(heard);
  };

  int status = kStatusDone;
  while (stopSignal == 0 && status == kStatusDone) {
    for (Event& event : events.Take(std::chrono::milliseconds(kReadWaitMs))) {
      Port& port = portOf(event.from);
      switch (event.kind) {
        case Event::Kind::Bytes: port.framer.Feed(event.bytes.data(), event.bytes.size(), event.at); break;
        case Event::Kind::Quiet: port.framer.Quiet(event.at); break;
        case Event::Kind::Lost:
          port.framer.End();
          port.lost = true;
          give(horizon(Direction::Host), horizon(Direction::Device));
          output.Say("# " + std::string(DirectionName(port.from)) + ": port lost: " + port.device + ": " +
                         event.text + (options.reconnect ? "; trying it again every second" : ""),
                     clock.WallOf(event.at));
          if (!options.reconnect) status = kStatusPortLost;
          break;
        case Event::Kind::Back:
          port.lost = false;
          port.framer.Quiet(event.at);
          output.Say("# " + std::string(DirectionName(port.from)) + ": port back: " + port.device,
                     clock.WallOf(event.at));
          break;
      }
    }
    const Micros now = clock.Now();
    for (auto& port : ports) port->framer.Silence(now);
    give(horizon(Direction::Host), horizon(Direction::Device));
    if (output.WriteFailed()) status = kStatusWriteFailed;
  }

  stopping = true;
  for (auto& port : ports) port->reader.join();
  for (auto& port : ports) {
    port->framer.End();
    if (port->handle != INVALID_HANDLE_VALUE) devlink::CloseListening(port->handle);
  }
  give(kNever, kNever);
  if (stopSignal != 0 && status == kStatusDone) return Ended(output, 128 + stopSignal);
  return Ended(output, status);
}

}  // namespace

void StopOnSignal(int signal) { stopSignal = signal; }

int RunMonitor(const Options& options) {
  const int sources = !options.host.empty() + !options.device.empty();
  if (!options.fromTrace.empty() && sources > 0) {
    std::fprintf(
        stderr, "zanbrel-monitor: --from-trace reads a file instead of ports: not with --host or --device\n");
    return kCannotStart;
  }
  if (!options.fromTrace.empty()) return FromTrace(options);
  if (sources == 0) {
    std::fprintf(stderr,
                 "zanbrel-monitor: --host PORT, --device PORT or both are needed (or --from-trace FILE)\n");
    return kCannotStart;
  }
  return Listen(options);
}

}  // namespace monitor
