// id003-sim: a banknote validator speaking ID-003 on a pseudo-terminal.
//
//   id003-sim [--link PATH] [--script FILE] [--trace FILE] [--delay MS] [--seed N] [identity options]
//
// Prints the device's path first on standard output, then one line for each command it takes.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "command.h"
#include "simulator.h"

namespace {

const char kUsage[] =
    "usage: id003-sim [options]\n"
    "  --link PATH          keep PATH a symbolic link to the device side (an old link is replaced,\n"
    "                       a regular file never); removed at exit\n"
    "  --script FILE        run the commands in FILE (one a line; 'wait MS' pauses the script)\n"
    "  --trace FILE         write the trace to FILE instead of standard error\n"
    "  --delay MS           answer delay before the first byte of an answer (default 5)\n"
    "  --seed N             seed for noise, garbage and flood bytes\n"
    "  --software TEXT      software version text (answer to 88h)\n"
    "  --software-hex HEX   the same, as bytes in hex\n"
    "  --boot TEXT          boot version text (answer to 89h)\n"
    "  --boot-hex HEX       the same, as bytes in hex\n"
    "  --channel K=VALUE    channel K (1-8): the value byte of its currency entry, decimal or hex (0x.., "
    "..h)\n"
    "  --currency-hex HEX   the whole currency table: 32 bytes, eight entries of escrow code, country code,\n"
    "                       value, power of ten\n"
    "Commands on standard input: type 'help' once it runs.\n";

int Refuse(const std::string& why) {
  std::fprintf(stderr, "id003-sim: %s\n%s", why.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  sim::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc) return Refuse("missing value after " + std::string(option));
    const std::string value = argv[++i];
    const auto bytes = sim::ParseHex(value);
    if (option == "--link") {
      options.link = value;
    } else if (option == "--script") {
      options.script = value;
    } else if (option == "--trace") {
      options.trace = value;
    } else if (option == "--delay") {
      const auto ms = sim::ParseCount(value, 0, 60000);
      if (!ms) return Refuse("--delay wants milliseconds, 0 to 60000");
      options.delayMs = *ms;
    } else if (option == "--seed") {
      const auto seed = sim::ParseCount(value, 0, 999999999);
      if (!seed) return Refuse("--seed wants a number");
      options.seed = static_cast<unsigned>(*seed);
    } else if (option == "--software" || option == "--boot") {
      (option == "--boot" ? options.identity.boot : options.identity.version) =
          sim::Bytes(value.begin(), value.end());
    } else if (option == "--software-hex" || option == "--boot-hex") {
      if (!bytes) return Refuse(std::string(option) + " wants bytes in hex");
      (option == "--boot-hex" ? options.identity.boot : options.identity.version) = *bytes;
    } else if (option == "--currency-hex") {
      if (!bytes || bytes->size() != 32) return Refuse("--currency-hex wants 32 bytes in hex");
      options.identity.currency = *bytes;
    } else if (option == "--channel") {
      const auto equals = value.find('=');
      const auto k = sim::ParseCount(std::string_view(value).substr(0, equals), 1, 8);
      const auto byte = equals == std::string::npos
                            ? std::nullopt
                            : sim::ParseValue(std::string_view(value).substr(equals + 1));
      if (!k || !byte) return Refuse("--channel wants K=VALUE, K 1 to 8, VALUE a byte");
      options.identity.currency[static_cast<std::size_t>(*k - 1) * 4 + 2] = *byte;
    } else {
      return Refuse("unknown option " + std::string(option));
    }
  }
  for (const sim::Bytes* text : {&options.identity.version, &options.identity.boot})
    if (text->size() > sim::kMaxFrame - 5) return Refuse("a version text holds at most 250 bytes");

  sim::Simulator simulator(std::move(options));
  return simulator.Run();
}
