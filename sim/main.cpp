// id003-sim: a banknote validator speaking ID-003 on a pseudo-terminal.
//
//   id003-sim [--link PATH] [--script FILE] [--trace FILE] [--delay MS] [--line KIND] [--latency MS]
//             [--replay FILE [--replay-strict]] [--seed N] [identity options]
//   id003-sim --help | --version
//
// Prints the device's path first on standard output, then one line for each command it takes. The
// options are a table: each row its name, its value's name, its help and what it sets; the parser and
// --help come from it.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "command.h"
#include "simulator.h"

namespace {

// What an option does with its value: nothing when it is sound, else why not.
using Apply = std::optional<std::string> (*)(sim::Options& options, const std::string& value);

struct Option {
  const char* name;
  const char* value;  // the value's name in the usage; "" for an option that takes none
  const char* help;
  Apply apply;
};

std::optional<std::string> Sound() { return std::nullopt; }

std::optional<std::string> SetText(sim::Bytes& text, const std::string& value) {
  text = sim::Bytes(value.begin(), value.end());
  return Sound();
}

std::optional<std::string> SetHex(sim::Bytes& text, const std::string& value, const char* option) {
  const auto bytes = sim::ParseHex(value);
  if (!bytes) return std::string(option) + " wants bytes in hex";
  text = *bytes;
  return Sound();
}

// clang-format off
const Option kOptions[] = {
    {"--link", "PATH", "keep PATH a symbolic link to the device side (an old link is replaced, a regular\n"
                       "file never, the link of a simulator that runs never); removed at exit",
     [](sim::Options& o, const std::string& v) { o.link = v; return Sound(); }},
    {"--script", "FILE", "run the commands in FILE (one a line; 'wait MS' pauses the script)",
     [](sim::Options& o, const std::string& v) -> std::optional<std::string> {
       struct stat info {};
       if (stat(v.c_str(), &info) != 0) return "cannot read the script " + v + ": " + std::strerror(errno);
       if (S_ISDIR(info.st_mode)) return "the script " + v + " is a folder, not a file of commands";
       o.script = v;
       return Sound();
     }},
    {"--trace", "FILE", "write the trace to FILE instead of standard error",
     [](sim::Options& o, const std::string& v) { o.trace = v; return Sound(); }},
    {"--delay", "MS", "answer delay before the first byte of an answer (default 5)",
     [](sim::Options& o, const std::string& v) -> std::optional<std::string> {
       const auto ms = sim::ParseCount(v, 0, 60000);
       if (!ms) return "--delay wants milliseconds, 0 to 60000";
       o.delayMs = *ms;
       return Sound();
     }},
    {"--line", "KIND", "how the line carries bytes: answers (the default: the host's frames taken as they\n"
                       "are read, answers at 9600 8E1), real (both ways at 9600 8E1: a frame of the host's\n"
                       "whole when its last byte would have come in), instant (answers written whole)",
     [](sim::Options& o, const std::string& v) -> std::optional<std::string> {
       const std::pair<const char*, sim::Line> kinds[] = {
           {"answers", sim::Line::kAnswers}, {"real", sim::Line::kReal}, {"instant", sim::Line::kInstant}};
       for (const auto& [name, kind] : kinds) {
         if (v != name) continue;
         o.line = kind;
         o.lineGiven = true;
         return Sound();
       }
       return "--line wants answers, real or instant";
     }},
    {"--latency", "MS", "a USB adapter on the host's side: what the device sends is handed over every MS\n"
                        "ms (1 to 255) on a free-running timer, at once when 62 bytes are held; the line\n"
                        "is real unless --line says otherwise",
     [](sim::Options& o, const std::string& v) -> std::optional<std::string> {
       const auto ms = sim::ParseCount(v, 1, 255);
       if (!ms) return "--latency wants milliseconds, 1 to 255";
       o.latencyMs = *ms;
       return Sound();
     }},
    {"--replay", "FILE", "play the device recorded in FILE (a trace of zanbrel or zanbrel-cli, a monitor's\n"
                         "log or pcapng capture): each frame the host sends matched against the recorded host's, answered as\n"
                         "the recorded device answered; a departure said on standard output and in the trace",
     [](sim::Options& o, const std::string& v) -> std::optional<std::string> {
       auto read = sim::ReadRecording(v);
       if (auto* error = std::get_if<sim::RecordingError>(&read)) return "cannot replay " + v + ": " + error->Text();
       o.replay = std::move(std::get<sim::Recording>(read));
       o.replayPath = v;
       return Sound();
     }},
    {"--replay-strict", "", "end with status 1 at the first departure from the recording",
     [](sim::Options& o, const std::string&) { o.replayStrict = true; return Sound(); }},
    {"--seed", "N", "seed for noise, garbage and flood bytes",
     [](sim::Options& o, const std::string& v) -> std::optional<std::string> {
       const auto seed = sim::ParseCount(v, 0, 999999999);
       if (!seed) return "--seed wants a number";
       o.seed = static_cast<unsigned>(*seed);
       return Sound();
     }},
    {"--software", "TEXT", "software version text (answer to 88h)",
     [](sim::Options& o, const std::string& v) { return SetText(o.identity.version, v); }},
    {"--software-hex", "HEX", "the same, as bytes in hex",
     [](sim::Options& o, const std::string& v) { return SetHex(o.identity.version, v, "--software-hex"); }},
    {"--boot", "TEXT", "boot version text (answer to 89h)",
     [](sim::Options& o, const std::string& v) { return SetText(o.identity.boot, v); }},
    {"--boot-hex", "HEX", "the same, as bytes in hex",
     [](sim::Options& o, const std::string& v) { return SetHex(o.identity.boot, v, "--boot-hex"); }},
    {"--channel", "K=VALUE", "channel K (1-8): the value byte of its currency entry, decimal or hex\n"
                             "(0x.., ..h)",
     [](sim::Options& o, const std::string& v) -> std::optional<std::string> {
       const auto equals = v.find('=');
       const auto k = sim::ParseCount(std::string_view(v).substr(0, equals), 1, 8);
       const auto byte =
           equals == std::string::npos ? std::nullopt : sim::ParseValue(std::string_view(v).substr(equals + 1));
       if (!k || !byte) return "--channel wants K=VALUE, K 1 to 8, VALUE a byte";
       o.identity.currency[static_cast<std::size_t>(*k - 1) * 4 + 2] = *byte;
       return Sound();
     }},
    {"--currency-hex", "HEX", "the whole currency table: 32 bytes, eight entries of escrow code, country\n"
                              "code, value, power of ten",
     [](sim::Options& o, const std::string& v) -> std::optional<std::string> {
       const auto bytes = sim::ParseHex(v);
       if (!bytes || bytes->size() != 32) return "--currency-hex wants 32 bytes in hex";
       o.identity.currency = *bytes;
       return Sound();
     }},
    {"--help", "", "show this text", nullptr},
    {"--version", "", "show the program's version", nullptr},
};
// clang-format on

std::string Usage() {
  std::string text = "usage: id003-sim [options]\n";
  for (const Option& option : kOptions) {
    std::string head = std::string("  ") + option.name + (*option.value ? " " : "") + option.value;
    head.resize(std::max<std::size_t>(head.size() + 1, 23), ' ');
    // A help of several lines goes on under the first, at the same indent.
    std::string help = option.help;
    for (auto at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
      help.insert(at + 1, std::string(23, ' '));
    text += head + help + "\n";
  }
  return text + "Commands on standard input: type 'help' once it runs.\n";
}

int Refuse(const std::string& why) {
  std::fprintf(stderr, "id003-sim: %s\n%s", why.c_str(), Usage().c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  sim::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--help" || word == "-h") {
      std::fputs(Usage().c_str(), stdout);
      return 0;
    }
    if (word == "--version") {
      std::printf("id003-sim %s\n", ID003_SIM_VERSION);
      return 0;
    }
    const Option* option = nullptr;
    for (const Option& row : kOptions)
      if (word == row.name && row.apply != nullptr) option = &row;
    if (option == nullptr) {
      return Refuse(word.rfind("-", 0) == 0 ? "unknown option " + word
                                            : "unexpected word " + word + " (every option begins with --)");
    }
    if (*option->value == '\0') {
      if (const auto wrong = option->apply(options, "")) return Refuse(*wrong);
      continue;
    }
    if (i + 1 >= argc) return Refuse("missing value after " + word);
    if (const auto wrong = option->apply(options, argv[++i])) return Refuse(*wrong);
  }
  if (options.replayStrict && !options.replay) return Refuse("--replay-strict wants --replay FILE");
  // An adapter sits on a real line.
  if (options.latencyMs > 0 && !options.lineGiven) options.line = sim::Line::kReal;
  for (const sim::Bytes* text : {&options.identity.version, &options.identity.boot})
    if (text->size() > sim::kMaxFrame - 5) return Refuse("a version text holds at most 250 bytes");

  sim::Simulator simulator(std::move(options));
  return simulator.Run();
}
