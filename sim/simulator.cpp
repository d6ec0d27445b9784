#include "simulator.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include "command.h"

namespace sim {

namespace {

using namespace std::chrono_literals;

// 9600 baud, 8 data bits, even parity, one stop bit: 11 bit times a byte.
constexpr std::chrono::nanoseconds kByteTime{11'000'000'000LL / 9600};
// A split answer's tail follows its head after this long, so it reaches the host's next read.
constexpr auto kSplitGap = 100ms;
// Bytes the flood writes at a time; the line then stays busy for as long as they take.
constexpr std::size_t kFloodChunk = 16;
constexpr std::size_t kMaxLine = 1024;

int signalPipe[2] = {-1, -1};

void OnSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  (void)!write(signalPipe[1], &byte, 1);
  errno = saved;
}

std::string HexText(std::uint8_t b) { return Hex(&b, 1) + "h"; }

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void SetCloseOnExec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

bool IsSymlink(const std::string& path, bool* exists) {
  struct stat st;
  *exists = lstat(path.c_str(), &st) == 0;
  return *exists && S_ISLNK(st.st_mode);
}

}  // namespace

Simulator::Simulator(Options options)
    : options_(std::move(options)),
      device_(options_.identity),
      random_(options_.seed ? *options_.seed : std::random_device{}()),
      start_(Clock::now()),
      delay_(std::chrono::milliseconds(options_.delayMs)) {
  if (options_.replay) {
    device_ = Device(Replay::RecordedIdentity(*options_.replay, options_.identity));
    replay_.emplace(std::move(*options_.replay));
    options_.replay.reset();
  }
}

Simulator::~Simulator() {
  Unplug();
  if (linkHold_ >= 0) close(linkHold_);
  if (trace_ && trace_ != stderr) std::fclose(trace_);
}

int Simulator::Run() {
  if (!options_.link.empty() && !HoldLink()) return 2;
  if (!options_.trace.empty()) {
    trace_ = std::fopen(options_.trace.c_str(), "w");
    if (!trace_) {
      std::fprintf(stderr, "id003-sim: cannot write the trace %s: %s\n", options_.trace.c_str(),
                   std::strerror(errno));
      return 2;
    }
  } else {
    trace_ = stderr;
  }
  if (!options_.script.empty()) {
    std::ifstream file(options_.script);
    if (!file) {
      std::fprintf(stderr, "id003-sim: cannot read the script %s\n", options_.script.c_str());
      return 2;
    }
    for (std::string line; std::getline(file, line);) script_.lines.push_back(line.substr(0, kMaxLine));
  }
  if (pipe(signalPipe) != 0) return 2;
  SetNonBlocking(signalPipe[0]);
  SetNonBlocking(signalPipe[1]);
  SetCloseOnExec(signalPipe[0]);
  SetCloseOnExec(signalPipe[1]);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  if (!Plug()) return 2;
  std::printf("%s\n", slavePath_.c_str());
  std::fflush(stdout);
  if (replay_)
    TraceNote("replay " + options_.replayPath + ": " + std::to_string(replay_->Frames()) +
              " frames of the host's");

  while (!quit_) {
    Step(Clock::now());
    if (quit_) break;
    Wait(NextDeadline());
  }
  TraceNote("exit");
  Unplug();
  return status_;
}

// --- the device side ---------------------------------------------------------------------------------

bool Simulator::Plug() {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::fprintf(stderr, "id003-sim: no pseudo-terminal: %s\n", std::strerror(errno));
    if (master >= 0) close(master);
    return false;
  }
  const char* name = ptsname(master);
  const std::string path = name ? name : "";
  const int slave = path.empty() ? -1 : open(path.c_str(), O_RDWR | O_NOCTTY);
  if (slave < 0) {
    std::fprintf(stderr, "id003-sim: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    close(master);
    return false;
  }
  // Raw until the host sets the line up: no echo, no line editing, no XON/XOFF (11h and 13h are statuses).
  struct termios tio;
  if (tcgetattr(slave, &tio) == 0) {
    cfmakeraw(&tio);
    tio.c_cflag |= CREAD | CLOCAL | PARENB;
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(slave, TCSANOW, &tio);
  }
  SetNonBlocking(master);
  SetCloseOnExec(master);
  SetCloseOnExec(slave);
  master_ = master;
  slaveHold_ = slave;
  slavePath_ = path;
  if (!options_.link.empty() && !PointLink()) {
    Unplug();
    return false;
  }
  TraceNote("device " + slavePath_);
  return true;
}

void Simulator::Unplug() {
  if (master_ < 0) return;
  close(master_);
  close(slaveHold_);
  master_ = slaveHold_ = -1;
  RemoveLink();
  line_.clear();
  reader_.Reset();
  inbound_.clear();
  adapter_.clear();
}

// The link is held by a name in the abstract socket namespace made of its absolute path: the system
// frees the name when the process ends, however it ends, so a crashed simulator leaves nothing that
// keeps the next one out, and nothing is written into the link's folder.
bool Simulator::HoldLink() {
  const auto slash = options_.link.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : options_.link.substr(0, slash + (slash == 0));
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr) {
    std::fprintf(stderr, "id003-sim: cannot link %s: %s\n", options_.link.c_str(), std::strerror(errno));
    return false;
  }
  const std::string absolute = std::string(real) + "/" +
                               (slash == std::string::npos ? options_.link : options_.link.substr(slash + 1));
  free(real);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path[0] stays 0: the abstract namespace. A long path is named by its hash, which fits.
  std::string name = "id003-sim link " + absolute;
  if (name.size() >= sizeof address.sun_path - 1)
    name = "id003-sim link #" + std::to_string(std::hash<std::string>{}(absolute));
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    const int error = errno;
    if (fd >= 0) close(fd);
    if (error == EADDRINUSE) {
      std::fprintf(stderr, "id003-sim: %s is the link of a simulator that is running; not taking it\n",
                   options_.link.c_str());
    } else {
      std::fprintf(stderr, "id003-sim: cannot hold the link %s: %s\n", options_.link.c_str(),
                   std::strerror(error));
    }
    return false;
  }
  linkHold_ = fd;
  return true;
}

bool Simulator::PointLink() {
  bool exists = false;
  if (!IsSymlink(options_.link, &exists) && exists) {
    std::fprintf(stderr, "id003-sim: %s exists and is not a symbolic link; not replacing it\n",
                 options_.link.c_str());
    return false;
  }
  // A new link renamed over the old one, so a host never finds the path missing.
  const std::string temporary = options_.link + ".new-" + std::to_string(getpid());
  unlink(temporary.c_str());
  if (symlink(slavePath_.c_str(), temporary.c_str()) != 0 ||
      rename(temporary.c_str(), options_.link.c_str()) != 0) {
    std::fprintf(stderr, "id003-sim: cannot link %s: %s\n", options_.link.c_str(), std::strerror(errno));
    unlink(temporary.c_str());
    return false;
  }
  linkTarget_ = slavePath_;
  return true;
}

void Simulator::RemoveLink() {
  if (linkTarget_.empty()) return;
  // Only our own link: someone may have pointed the path elsewhere since.
  char target[4096];
  const ssize_t n = readlink(options_.link.c_str(), target, sizeof target - 1);
  if (n >= 0 && std::string(target, static_cast<std::size_t>(n)) == linkTarget_)
    unlink(options_.link.c_str());
  linkTarget_.clear();
}

// --- the loop ----------------------------------------------------------------------------------------

void Simulator::Step(Clock::time_point now) {
  TakeHostBytes(now);
  std::vector<FrameReader::Event> events;
  reader_.Expire(now, events);
  HandleHostEvents(events, now);
  RunCommands(now);
  Transmit(now);
  if (!adapter_.empty() && now >= adapterDue_) FlushAdapter(adapter_.size());
}

std::optional<Simulator::Clock::time_point> Simulator::NextDeadline() const {
  std::optional<Clock::time_point> next;
  auto consider = [&](Clock::time_point t) {
    if (!next || t < *next) next = t;
  };
  if (auto t = reader_.Deadline()) consider(*t);
  if (!inbound_.empty()) consider(inbound_.front().second);
  if (!adapter_.empty()) consider(adapterDue_);
  for (const Source* s : {&stdin_, &script_})
    if (!s->lines.empty()) consider(s->resumeAt);
  if (!line_.empty()) {
    const Chunk& c = line_.front();
    // A real line hands a byte over when its last bit has gone, one byte time after it started.
    const long ahead = options_.line == Line::kReal ? 1 : 0;
    if (!c.started)
      consider(std::max(c.notBefore, lineFree_));
    else
      consider(c.start + kByteTime * (static_cast<long>(c.sent) + ahead));
  }
  if (master_ >= 0 && Clock::now() < hostQuietUntil_) consider(hostQuietUntil_);
  return next;
}

void Simulator::Wait(std::optional<Clock::time_point> deadline) {
  const Clock::time_point now = Clock::now();
  pollfd fds[3];
  nfds_t n = 0;
  fds[n++] = {signalPipe[0], POLLIN, 0};
  const int stdinAt = stdinOpen_ ? static_cast<int>(n) : -1;
  if (stdinOpen_) fds[n++] = {STDIN_FILENO, POLLIN, 0};
  const int hostAt = (master_ >= 0 && now >= hostQuietUntil_) ? static_cast<int>(n) : -1;
  if (hostAt >= 0) fds[n++] = {master_, POLLIN, 0};

  timespec timeout{};
  timespec* limit = nullptr;
  if (deadline) {
    const auto wait = std::max(Clock::duration::zero(), *deadline - now);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    limit = &timeout;
  }
  if (ppoll(fds, n, limit, nullptr) <= 0) return;

  if (fds[0].revents) {
    unsigned char signals[16];
    if (read(signalPipe[0], signals, sizeof signals) > 0) {
      TraceNote("signal " + std::to_string(signals[0]));
      quit_ = true;
      return;
    }
  }
  if (stdinAt >= 0 && fds[stdinAt].revents) ReadStdin();
  if (hostAt >= 0 && fds[hostAt].revents) ReadHost(Clock::now());
}

void Simulator::ReadHost(Clock::time_point now) {
  std::uint8_t buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) {
    // With the slave held open this should not happen; if the side hangs up anyway, look again later
    // rather than spin on the hang-up.
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) hostQuietUntil_ = now + 50ms;
    return;
  }
  if (options_.line == Line::kReal) {
    // Each byte starts on the line when the one before it has gone, and is whole a byte time later.
    for (ssize_t i = 0; i < n; ++i) {
      inboundFree_ = std::max(now, inboundFree_) + kByteTime;
      inbound_.emplace_back(buffer[i], inboundFree_);
    }
    return;
  }
  std::vector<FrameReader::Event> events;
  reader_.Feed(buffer, static_cast<std::size_t>(n), now, events);
  HandleHostEvents(events, now);
}

void Simulator::TakeHostBytes(Clock::time_point now) {
  // One byte at a time, each at the time it came in: a frame is stamped, and answered, from the moment
  // its last byte arrived.
  std::vector<FrameReader::Event> events;
  while (!inbound_.empty() && inbound_.front().second <= now) {
    const auto [byte, at] = inbound_.front();
    inbound_.pop_front();
    reader_.Feed(&byte, 1, at, events);
    HandleHostEvents(events, at);
  }
}

void Simulator::ReadStdin() {
  char buffer[4096];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) {
    // End of input does not end the simulator: a script or signals may still.
    stdinOpen_ = false;
    if (!stdinPartial_.empty() && !stdinOverlong_) stdin_.lines.push_back(stdinPartial_);
    stdinPartial_.clear();
    return;
  }
  for (ssize_t i = 0; i < n; ++i) {
    const char c = buffer[i];
    if (c == '\n') {
      stdin_.lines.push_back(stdinOverlong_ ? std::string("\n") : stdinPartial_);
      stdinPartial_.clear();
      stdinOverlong_ = false;
    } else if (stdinPartial_.size() < kMaxLine) {
      stdinPartial_ += c;
    } else {
      stdinOverlong_ = true;
    }
  }
}

// --- what the host sends, what the device answers ----------------------------------------------------

void Simulator::HandleHostEvents(std::vector<FrameReader::Event>& events, Clock::time_point now) {
  for (const FrameReader::Event& e : events) {
    switch (e.kind) {
      case FrameReader::Event::kFrame: {
        Trace(now, "host " + Hex(e.bytes));
        if (silent_) break;
        if (replay_) {
          Replayed(e.bytes, now);
          break;
        }
        if (auto answer = device_.Answer(e.bytes)) QueueAnswer(*answer, now);
        break;
      }
      case FrameReader::Event::kBadCrc:
        Trace(now, "host bad " + Hex(e.bytes));
        if (!silent_) QueueAnswer(device_.AnswerDamaged(), now);
        break;
      case FrameReader::Event::kJunk: Trace(now, "host junk " + Hex(e.bytes)); break;
    }
  }
  events.clear();
}

void Simulator::Replayed(const Bytes& frame, Clock::time_point now) {
  Replay::Reply reply = replay_->Hear(frame, now);
  if (!reply.departure) {
    for (const Bytes& answer : reply.answers) QueueAnswer(answer, now);
    if (!replayEndSaid_ && replay_->AtEnd()) {
      replayEndSaid_ = true;
      Trace(now, "# replay at its end: the last status stays");
      Say("ok replay at its end (" + replay_->Where() + ")");
    }
    return;
  }
  const Departure& d = *reply.departure;
  const double ms = std::chrono::duration<double, std::milli>(now - start_).count();
  char at[32];
  std::snprintf(at, sizeof at, "%.3f", ms);
  const std::string text = "departure at " + std::string(at) + " ms: heard " + Hex(d.heard) + ", recorded " +
                           (d.recorded.empty() ? std::string("nothing more") : Hex(d.recorded)) + " (" +
                           d.why + "; " + d.where + ")";
  Trace(now, "# " + text);
  if (options_.replayStrict) {
    Say(text + "; ending (--replay-strict)");
    status_ = kDepartedStatus;
    quit_ = true;
    return;
  }
  Say(text);
  LeaveReplay("the departure");
  if (auto answer = device_.Answer(frame)) QueueAnswer(*answer, now);
}

void Simulator::LeaveReplay(const std::string& why) {
  if (!replay_) return;
  device_.Assume(replay_->Status(), replay_->Inhibited(), replay_->BillOutcome());
  TraceNote("replay left at " + replay_->Where() + " for " + why + "; the live device goes on from " +
            device_.Describe());
  replay_.reset();
}

void Simulator::QueueAnswer(const Bytes& frame, Clock::time_point now) {
  if (master_ < 0) return;
  const Clock::time_point due = now + delay_;
  Clock::time_point end = due + kByteTime * static_cast<long>(frame.size());
  if (split_ && frame.size() > 1) {
    const std::size_t head = frame.size() / 2;
    line_.push_back({Bytes(frame.begin(), frame.begin() + head), due, "dev " + Hex(frame)});
    const Bytes tail(frame.begin() + head, frame.end());
    line_.push_back({tail, due + kSplitGap, "# split tail " + Hex(tail)});
    end += kSplitGap;
  } else {
    line_.push_back({frame, due, "dev " + Hex(frame), options_.line == Line::kInstant});
  }
  if (noise_) {
    std::uniform_int_distribution<int> count(1, 3), gap(20, 60);
    QueueRandom(static_cast<std::size_t>(count(random_)), end + std::chrono::milliseconds(gap(random_)),
                "noise", false);
  }
}

void Simulator::QueueRandom(std::size_t count, Clock::time_point notBefore, const char* label, bool flood) {
  Bytes bytes(count);
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(random_));
  const bool whole = flood || options_.line == Line::kInstant;
  line_.push_back({bytes, notBefore, std::string("dev ") + label + " " + Hex(bytes), whole, flood});
}

void Simulator::Transmit(Clock::time_point now) {
  if (master_ < 0) return;
  for (;;) {
    // The flood keeps one chunk of its own queued behind whatever else is to go.
    if (flood_ && std::none_of(line_.begin(), line_.end(), [](const Chunk& c) { return c.flood; }))
      QueueRandom(kFloodChunk, now, "flood", true);
    if (line_.empty()) return;
    Chunk& c = line_.front();
    if (!c.started) {
      if (std::max(c.notBefore, lineFree_) > now) return;
      c.started = true;
      c.start = now;
      if (!c.trace.empty()) Trace(now, c.trace);
    }
    const std::size_t ahead = options_.line == Line::kReal ? 0 : 1;
    const std::size_t due =
        c.whole ? c.bytes.size()
                : std::min(c.bytes.size(), static_cast<std::size_t>((now - c.start) / kByteTime) + ahead);
    if (due > c.sent) {
      const std::size_t written = ToHost(c.bytes.data() + c.sent, due - c.sent, now);
      c.dropped += due - c.sent - written;  // the pseudo-terminal is full: the bytes are lost
      c.sent = due;
    }
    if (c.sent < c.bytes.size()) return;
    lineFree_ = c.start + kByteTime * static_cast<long>(c.bytes.size());
    if (c.dropped) Trace(now, "# dropped " + std::to_string(c.dropped));
    line_.pop_front();
  }
}

// What the device's line delivers to the host: straight into the pseudo-terminal, or into the
// adapter, which hands a full packet over at once and the rest on its next tick. The bytes taken.
std::size_t Simulator::ToHost(const std::uint8_t* bytes, std::size_t count, Clock::time_point now) {
  if (options_.latencyMs <= 0) {
    const ssize_t n = write(master_, bytes, count);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  if (adapter_.empty()) adapterDue_ = NextTick(now);
  adapter_.insert(adapter_.end(), bytes, bytes + count);
  while (adapter_.size() >= kAdapterPacket) FlushAdapter(kAdapterPacket);
  return count;
}

void Simulator::FlushAdapter(std::size_t upTo) {
  const ssize_t n = write(master_, adapter_.data(), upTo);
  const std::size_t written = n > 0 ? static_cast<std::size_t>(n) : 0;
  if (written < upTo) Trace(Clock::now(), "# dropped " + std::to_string(upTo - written));
  adapter_.erase(adapter_.begin(), adapter_.begin() + static_cast<long>(upTo));
}

// The adapter's timer runs free from the start, whatever the bytes do: the first tick after `after`.
Simulator::Clock::time_point Simulator::NextTick(Clock::time_point after) const {
  const Clock::duration period = std::chrono::milliseconds(options_.latencyMs);
  return start_ + ((after - start_) / period + 1) * period;
}

// --- the operator ------------------------------------------------------------------------------------

void Simulator::RunCommands(Clock::time_point now) {
  for (Source* s : {&stdin_, &script_}) {
    while (!quit_ && !s->lines.empty() && now >= s->resumeAt) {
      const std::string line = s->lines.front();
      s->lines.pop_front();
      Execute(line, *s, now);
    }
  }
}

// clang-format off
const std::vector<Simulator::Command> Simulator::kCommands = {
    {"insert", "N", "a bill on channel N (1 to 8); refused while the device is busy with another or not ready",
     &Simulator::Insert},
    {"reject", "CODE", "a bill runs through Accepting into 17h with that reason (hex, 71 to 7E or any byte)",
     &Simulator::Reject},
    {"fail", "CODE", "failure 49h with that detail (A2 to B3, or any byte)", &Simulator::Fail},
    {"state", "CODE [BYTE]",
     "report any status code (hex), with a second byte if given (13h, 17h and 49h default to 61h, 71h, A2h)",
     &Simulator::State},
    {"clear", "", "back to Idling (or Inhibit)", &Simulator::Clear},
    {"silent", "on|off", "hear frames (they are traced) but neither act on them nor answer", &Simulator::Silent},
    {"late", "MS", "the answer delay", &Simulator::Late},
    {"split", "on|off", "each answer in two halves 100 ms apart, so its tail reaches the host's next read",
     &Simulator::Split},
    {"garbage", "N", "N random bytes now", &Simulator::Garbage},
    {"noise", "on|off", "a few random bytes 20 to 60 ms after each answer", &Simulator::Noise},
    {"flood", "on|off",
     "random bytes at the full line rate (about 873 a second); what the host does not read is dropped",
     &Simulator::Flood},
    {"ack-loop", "on|off", "every 50h from the host answered with a fresh 15h", &Simulator::AckLoop},
    {"unplug", "",
     "close the device, as a pulled USB adapter: the host's reads and writes fail; the --link is removed",
     &Simulator::UnplugCommand},
    {"replug", "", "a new pseudo-terminal, the --link pointed at it; prints ok replug NEWPATH", &Simulator::Replug},
    {"show", "", "the current status and faults", &Simulator::Show},
    {"wait", "MS", "pause this source's commands (a script's, or standard input's)", &Simulator::WaitCommand},
    {"quit", "", "end", &Simulator::Quit},
    {"help", "", "the commands", &Simulator::Help, false},
};
// clang-format on

void Simulator::Execute(const std::string& rawLine, Source& source, Clock::time_point now) {
  if (rawLine == "\n") {
    Say("error: line too long (at most " + std::to_string(kMaxLine) + " characters)");
    return;
  }
  std::string line = rawLine;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::vector<std::string> words = Words(line);
  if (words.empty() || words[0][0] == '#') return;
  const auto command = std::find_if(kCommands.begin(), kCommands.end(), [&](const Command& c) {
    return words[0] == c.name && (!c.listed || *c.args != '\0' || words.size() == 1);
  });
  if (command == kCommands.end()) return Say("error: unknown command '" + Printable(line) + "' (try help)");
  // The commands that change the device's state end a replay first: the operator writes a new story.
  for (auto changes : {&Simulator::Insert, &Simulator::Reject, &Simulator::Fail, &Simulator::State,
                       &Simulator::Clear, &Simulator::AckLoop})
    if (replay_ && command->run == changes) LeaveReplay("the operator's " + Printable(line));
  (this->*command->run)(Call{words, source, now});
}

void Simulator::Taken(const std::string& what, const std::string& note) {
  TraceNote(what);
  Say("ok " + what + (note.empty() ? "" : " (" + note + ")"));
}

void Simulator::Refuse(const Call& call, const std::string& reason) {
  Say("error " + Printable(call.words[0]) + ": " + reason);
}

template <typename Set>
void Simulator::OnOff(const Call& call, Set set) {
  const auto on = ParseOnOff(call.Arg(1));
  if (!on || call.words.size() != 2) return Refuse(call, "say on or off");
  set(*on);
  Taken(call.words[0] + (*on ? " on" : " off"));
}

void Simulator::Insert(const Call& call) {
  const auto channel = ParseCount(call.Arg(1), 1, 8);
  if (!channel || call.words.size() != 2) return Refuse(call, "give a channel 1 to 8");
  const bool inhibited = device_.Inhibited();
  const std::string reason = device_.Insert(static_cast<int>(*channel));
  if (!reason.empty()) return Refuse(call, reason);
  Taken("insert " + std::to_string(*channel), inhibited ? "inhibited: it will be rejected, 17h+79h" : "");
}

void Simulator::Reject(const Call& call) {
  const auto reason = ParseByte(call.Arg(1));
  if (!reason || call.words.size() != 2) return Refuse(call, "give a reason code in hex, 71 to 7E");
  const std::string why = device_.Reject(*reason);
  if (!why.empty()) return Refuse(call, why);
  Taken("reject " + HexText(*reason));
}

void Simulator::Fail(const Call& call) {
  const auto detail = ParseByte(call.Arg(1));
  if (!detail || call.words.size() != 2) return Refuse(call, "give a failure code in hex, A2 to B3");
  device_.Fail(*detail);
  Taken("fail " + HexText(*detail));
}

void Simulator::State(const Call& call) {
  const auto status = ParseByte(call.Arg(1));
  const auto detail = call.words.size() > 2 ? ParseByte(call.Arg(2)) : std::nullopt;
  if (!status || call.words.size() > 3 || (call.words.size() == 3 && !detail))
    return Refuse(call, "give a status code in hex, and maybe a second byte");
  device_.Force(*status, detail);
  Taken("state " + HexText(*status) + (detail ? " " + HexText(*detail) : ""));
}

void Simulator::Clear(const Call&) {
  device_.Clear();
  Taken("clear");
}

void Simulator::Silent(const Call& call) {
  OnOff(call, [this](bool on) { silent_ = on; });
}

void Simulator::Late(const Call& call) {
  const auto ms = ParseCount(call.Arg(1), 0, 60000);
  if (!ms || call.words.size() != 2) return Refuse(call, "give the answer delay in ms, 0 to 60000");
  delay_ = std::chrono::milliseconds(*ms);
  Taken("late " + std::to_string(*ms));
}

void Simulator::Split(const Call& call) {
  OnOff(call, [this](bool on) { split_ = on; });
}

void Simulator::Garbage(const Call& call) {
  const auto count = ParseCount(call.Arg(1), 1, 4096);
  if (!count || call.words.size() != 2) return Refuse(call, "give a count of bytes, 1 to 4096");
  if (master_ < 0) return Refuse(call, "unplugged");
  Taken("garbage " + std::to_string(*count));
  QueueRandom(static_cast<std::size_t>(*count), call.now, "garbage", false);
}

void Simulator::Noise(const Call& call) {
  OnOff(call, [this](bool on) { noise_ = on; });
}

void Simulator::Flood(const Call& call) {
  OnOff(call, [this](bool on) { flood_ = on; });
}

void Simulator::AckLoop(const Call& call) {
  OnOff(call, [this](bool on) { device_.SetAckLoop(on); });
}

void Simulator::UnplugCommand(const Call& call) {
  if (master_ < 0) return Refuse(call, "already unplugged");
  Unplug();
  Taken("unplug");
}

void Simulator::Replug(const Call& call) {
  if (master_ >= 0) {
    Unplug();
    TraceNote("unplug");
  }
  if (!Plug()) return Refuse(call, "no new pseudo-terminal (see standard error)");
  Taken("replug " + slavePath_);
}

void Simulator::Show(const Call&) {
  std::string faults;
  for (auto [flag, label] :
       {std::pair{silent_, "silent"}, {split_, "split"}, {noise_, "noise"}, {flood_, "flood"}})
    if (flag) faults += std::string(", ") + label;
  const std::string story =
      replay_ ? "replaying at " + replay_->Where() + ", status " +
                    (replay_->Status().empty() ? std::string("none yet") : Hex(replay_->Status()))
              : device_.Describe();
  Say("ok show: " + story + faults + ", delay " +
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(delay_).count()) + " ms, " +
      (master_ >= 0 ? slavePath_ : std::string("unplugged")));
}

void Simulator::WaitCommand(const Call& call) {
  const auto ms = ParseCount(call.Arg(1), 0, 3'600'000);
  if (!ms || call.words.size() != 2) return Refuse(call, "give a time in ms");
  call.source.resumeAt = call.now + std::chrono::milliseconds(*ms);
}

void Simulator::Quit(const Call&) {
  Taken("quit");
  quit_ = true;
}

void Simulator::Help(const Call&) {
  std::string list;
  for (const Command& c : kCommands)
    if (c.listed) list += std::string(list.empty() ? "" : " | ") + c.name + (*c.args ? " " : "") + c.args;
  Say("ok commands: " + list);
}

// --- output --------------------------------------------------------------------------------------------

void Simulator::Say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void Simulator::Trace(Clock::time_point at, const std::string& text) {
  // Stamps never go back, though notes are stamped by the clock and frames by the loop's step.
  at = std::max(at, lastTrace_);
  lastTrace_ = at;
  const double ms = std::chrono::duration<double, std::milli>(at - start_).count();
  std::fprintf(trace_, "%.3f %s\n", ms, text.c_str());
  std::fflush(trace_);
}

}  // namespace sim
