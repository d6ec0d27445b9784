// The simulator program: one validator on a pseudo-terminal, driven by the operator's commands.
//
// Everything happens in one poll() loop over the pseudo-terminal's master side (the host's bytes), the
// command sources (standard input and the --script file), a self-pipe for SIGINT, SIGTERM and SIGHUP,
// and a list of deadlines: the next byte due on the line, a script's `wait`, a partial host frame
// running out of time. Nothing blocks and nothing busy-waits.
//
// The line: what the device sends goes into a queue of chunks (answers, noise, garbage, flood) that
// leaves at 9600 baud 8E1, one byte every 11/9600 s, an answer no sooner than the answer delay after
// the host's frame came in. The master is non-blocking; what the pseudo-terminal cannot take is dropped,
// as bytes are lost on a line nobody reads. How the line carries bytes is one of three kinds:
//   kAnswers  (the default) the host's bytes are taken as they are read; each byte of an answer is
//             handed over as it starts on the line
//   kReal     a real line both ways: a byte the host writes arrives one byte time after the line is
//             free for it, so a frame is whole only when its last byte would have come in; a byte of an
//             answer is handed over when its last bit has gone
//   kInstant  the host's bytes taken as they are read, each answer handed over whole
// With an adapter (--latency MS, a USB serial adapter on the host's side) the bytes the device sends
// are held and handed over on the adapter's free-running timer, every MS ms from the start, or at once
// when it holds a full packet of kAdapterPacket bytes.
//
// The device side stays usable while the host closes and reopens it: the simulator holds the slave
// open itself (never reading it), so the master sees no hang-up. `unplug` closes both sides, so the
// host's reads and writes fail as they do on a pulled USB adapter; `replug` opens a new pair.
//
// A --link is held for the whole run, through `unplug` and `replug`: a second simulator started with
// the same link is refused before it opens or writes anything, so it can take neither the first one's
// host nor its trace.
//
// A replay (--replay) plays a recorded device (replay.h) in the model's place: the host's sound frames
// go to the story, which answers or says the host departed from it. A departure is said at once, on
// standard output and in the trace; then the live model takes up the story from the status the host
// was last shown, so the host goes on being answered as a device in that state would answer it (a
// device gone silent would only show the host's timeout, not what it does next). The operator's
// commands that change the device's state (insert, reject, fail, state, clear, ack-loop) hand over
// the same way; the line's faults (silent, split, noise, garbage, flood, late, unplug) act on the
// replay as on the model.
//
//   Simulator(options)  takes the options; nothing is opened yet
//   Run                 opens the device, prints its path, runs until quit; the process's exit status
//   kCommands           the operator's commands, one row each: its name, its arguments and what it does
//                       (as `help` and docs/simulator.md show them), and the handler that runs it
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device.h"
#include "frame_reader.h"
#include "recording.h"
#include "replay.h"

namespace sim {

enum class Line { kAnswers, kReal, kInstant };

// A USB serial adapter hands over at most this many received bytes in one packet (64 less its two
// status bytes); it sends a full packet at once, without waiting for its timer.
inline constexpr std::size_t kAdapterPacket = 62;

struct Options {
  std::string link;    // a symbolic link kept pointing at the device side
  std::string script;  // commands to run, with `wait MS` between them
  std::string trace;   // the trace file; standard error when empty
  long delayMs = 5;    // answer delay
  Line line = Line::kAnswers;
  bool lineGiven = false;
  long latencyMs = 0;  // an adapter's latency timer; 0 for none
  std::optional<unsigned> seed;
  Identity identity = Identity::Defaults();
  // A recorded device to play (--replay), read before the run; the file's name for the messages.
  std::optional<Recording> replay;
  std::string replayPath;
  bool replayStrict = false;  // the first departure ends the run with kDepartedStatus
};

// The exit status of a run that --replay-strict ended at a departure.
inline constexpr int kDepartedStatus = 1;

class Simulator {
 public:
  explicit Simulator(Options options);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  int Run();

 private:
  using Clock = std::chrono::steady_clock;
  struct Source;
  // One command line as a handler gets it: its words (the command's name first), where it came from.
  struct Call {
    const std::vector<std::string>& words;
    Source& source;
    Clock::time_point now;
    std::string_view Arg(std::size_t i) const { return i < words.size() ? std::string_view(words[i]) : ""; }
  };

 public:
  struct Command {
    const char* name;
    const char* args;  // as help shows them ("N", "on|off", "CODE [BYTE]"); "" when it takes none
    const char* help;  // what it does
    void (Simulator::*run)(const Call&);
    // Listed by help (every command but help itself); a listed command with no arguments is no longer
    // that command when words follow it.
    bool listed = true;
  };
  static const std::vector<Command> kCommands;

 private:
  struct Chunk {
    Bytes bytes;
    Clock::time_point notBefore;
    std::string trace;   // written to the trace when the first byte goes out
    bool whole = false;  // written in one go, then the line is busy for its length
    bool flood = false;  // the flood's own chunk
    std::size_t sent = 0;
    bool started = false;  // its first byte is on the line
    std::size_t dropped = 0;
    Clock::time_point start{};
  };
  struct Source {
    std::string name;
    std::deque<std::string> lines;
    Clock::time_point resumeAt{};
  };

  bool Plug();
  void Unplug();
  bool HoldLink();
  bool PointLink();
  void RemoveLink();

  void Step(Clock::time_point now);
  std::optional<Clock::time_point> NextDeadline() const;
  void Wait(std::optional<Clock::time_point> deadline);
  void ReadHost(Clock::time_point now);
  void ReadStdin();
  void HandleHostEvents(std::vector<FrameReader::Event>& events, Clock::time_point now);
  void QueueAnswer(const Bytes& frame, Clock::time_point now);
  void Replayed(const Bytes& frame, Clock::time_point now);
  void LeaveReplay(const std::string& why);
  void QueueRandom(std::size_t count, Clock::time_point notBefore, const char* label, bool flood);
  void Transmit(Clock::time_point now);
  void TakeHostBytes(Clock::time_point now);
  std::size_t ToHost(const std::uint8_t* bytes, std::size_t count, Clock::time_point now);
  void FlushAdapter(std::size_t upTo);
  Clock::time_point NextTick(Clock::time_point after) const;
  void RunCommands(Clock::time_point now);
  void Execute(const std::string& line, Source& source, Clock::time_point now);
  void Taken(const std::string& what, const std::string& note = "");
  void Refuse(const Call& call, const std::string& reason);
  template <typename Set>
  void OnOff(const Call& call, Set set);

  // The commands' handlers, in the order of kCommands.
  void Insert(const Call& call);
  void Reject(const Call& call);
  void Fail(const Call& call);
  void State(const Call& call);
  void Clear(const Call& call);
  void Silent(const Call& call);
  void Late(const Call& call);
  void Split(const Call& call);
  void Garbage(const Call& call);
  void Noise(const Call& call);
  void Flood(const Call& call);
  void AckLoop(const Call& call);
  void UnplugCommand(const Call& call);
  void Replug(const Call& call);
  void Show(const Call& call);
  void WaitCommand(const Call& call);
  void Quit(const Call& call);
  void Help(const Call& call);

  void Say(const std::string& line);
  void Trace(Clock::time_point at, const std::string& text);
  void TraceNote(const std::string& text) { Trace(Clock::now(), "# " + text); }

  Options options_;
  Device device_;
  FrameReader reader_;
  std::mt19937 random_;
  Clock::time_point start_;
  std::FILE* trace_ = nullptr;
  Clock::time_point lastTrace_{};

  int master_ = -1;
  int slaveHold_ = -1;
  std::string slavePath_;
  std::string linkTarget_;  // what our link points at, when we made one
  int linkHold_ = -1;       // the name that tells other simulators the link is ours (HoldLink)
  Clock::time_point hostQuietUntil_{};

  std::deque<Chunk> line_;
  Clock::time_point lineFree_{};
  // On a real line: the host's bytes on their way, each with the time its last bit comes in.
  std::deque<std::pair<std::uint8_t, Clock::time_point>> inbound_;
  Clock::time_point inboundFree_{};
  // The adapter: the bytes it holds and the tick that hands them over.
  Bytes adapter_;
  Clock::time_point adapterDue_{};

  Source stdin_{"stdin", {}, {}};
  Source script_{"script", {}, {}};
  bool stdinOpen_ = true;
  std::string stdinPartial_;
  bool stdinOverlong_ = false;

  bool silent_ = false, split_ = false, noise_ = false, flood_ = false;
  Clock::duration delay_;
  bool quit_ = false;
  int status_ = 0;  // the process's exit status
  // The recorded device while it plays; the live model (device_) once the replay is left.
  std::optional<Replay> replay_;
  bool replayEndSaid_ = false;
};

}  // namespace sim
