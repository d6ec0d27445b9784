// Fuzz target: the parsers of what an operator types: zanbrel-cli's input lines (the command table's
// parser, cli::ParseCommand, and the echo of a bad line, cli::Shown) and both programs' command lines
// (ParseOptions over the options' table, for the window program and for the client).
//
// The input is read twice: as lines (split at LF) each given to ParseCommand, and as the words of a
// command line (split at LF too, so that a seed is written one word a line) after the program's name,
// given to ParseOptions for each program. Besides what the sanitizers catch, each result is checked:
//   a line: either a command with no message, or a message with no command; a wait within the limit;
//           an expect's text not empty; a message with no control byte and of bounded length (the
//           line's echo is at most 200 characters, each at most 4 bytes, then "...");
//   options: a message exactly when refused; accepted, the client has its port unless --help,
//           --version or --list was asked for, and the window took none of the client's options; an
//           option named twice is never accepted; the same words give the same result again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/client/commands.h"
#include "app/common/options.h"

namespace {

[[noreturn]] void Finding(const char* what, const std::string& about) {
  std::fprintf(stderr, "parsers_fuzz: %s: [%s]\n", what, about.c_str());
  std::abort();
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == '\n') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// The longest message ParseCommand gives: its longest fixed text, a command's name, and the echo.
constexpr std::size_t kLongestMessage = 120 + cli::kLongestShown * 4 + 3;

void CheckLine(const std::string& line) {
  const cli::Command command = cli::ParseCommand(line);
  if ((command.row == nullptr) == command.error.empty()) {
    // No command and no message: only for a blank line or a comment.
    const auto first = line.find_first_not_of(" \t\r");
    if (!(command.row == nullptr && (first == std::string::npos || line[first] == '#')))
      Finding(command.row != nullptr ? "a command with a message" : "neither a command nor a message", line);
  }
  if (command.ms > cli::kLongestWaitMs) Finding("a wait over the limit", line);
  if (command.Name() == "expect" && command.text.empty()) Finding("an expect without its text", line);
  if (command.error.size() > kLongestMessage) Finding("a message too long", command.error);
  for (const char c : command.error)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      Finding("a control byte in a message", command.error);
  const std::string shown = cli::Shown(line);
  if (shown.size() > cli::kLongestShown * 4 + 3) Finding("an echo too long", line);
}

// Whether a row of the program's table is named twice, the words walked as the command line reads:
// the word after an option that takes a value (not joined with "=") is that value, whatever it is.
bool NamedTwice(const std::vector<std::string>& words, Program program) {
  const std::vector<const OptionRow*> rows = OptionRows(program);
  std::vector<int> named(rows.size());
  for (std::size_t i = 1; i < words.size(); ++i) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const OptionRow& row = *rows[r];
      const bool joined = row.argument != nullptr && words[i].rfind(std::string(row.name) + "=", 0) == 0;
      if (words[i] != row.name && !(row.alias != nullptr && words[i] == row.alias) && !joined) continue;
      ++named[r];
      if (row.argument != nullptr && !joined) ++i;
      break;
    }
  }
  for (const int count : named)
    if (count > 1) return true;
  return false;
}

void CheckOptions(const std::vector<std::string>& words, Program program) {
  Options options;
  std::string error;
  const bool taken = ParseOptions(words, program, options, error);
  if (taken != error.empty()) Finding(taken ? "accepted with a message" : "refused without a message", error);
  Options again;
  std::string errorAgain;
  if (ParseOptions(words, program, again, errorAgain) != taken || errorAgain != error)
    Finding("the same words, another result", error);
  if (!taken) return;
  if (program == Program::Client && options.port.empty() && !options.help && !options.version &&
      !options.list)
    Finding("the client without its port", words.size() > 1 ? words[1] : "");
  if (program == Program::Window && (!options.report.empty() || options.reconnect || options.list))
    Finding("the window took a client's option", words.size() > 1 ? words[1] : "");
  // A repeat of an option, word for word, would have been refused.
  if (NamedTwice(words, program))
    Finding("an option given twice was accepted", words.size() > 1 ? words[1] : "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : Split(text)) CheckLine(line);
  std::vector<std::string> words = Split(text);
  words.insert(words.begin(), "zanbrel");
  for (const Program program : {Program::Window, Program::Client}) CheckOptions(words, program);
  return 0;
}
