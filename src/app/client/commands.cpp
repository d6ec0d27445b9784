#include "app/client/commands.h"

#include <algorithm>

#include "app/client/session.h"
#include "ui/MUnit.h"

namespace cli {

namespace {

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool Digits(const std::string& word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A count of milliseconds: digits only, at most a day.
bool Milliseconds(const std::string& word, unsigned& ms) {
  if (!Digits(word) || word.size() > 8) return false;
  const unsigned long value = std::stoul(word);
  if (value > kLongestWaitMs) return false;
  ms = static_cast<unsigned>(value);
  return true;
}

const std::string& WaitWanted() {
  static const std::string text = "give a wait in milliseconds, 0 to " + std::to_string(kLongestWaitMs);
  return text;
}

// A word that is meant as a number: a digit first, or a sign and a digit ("10s", "-5", "+20", "1.5").
bool LooksLikeANumber(const std::string& word) {
  const std::size_t first = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
  return first < word.size() && word[first] >= '0' && word[first] <= '9';
}

// sleep MS
std::string ParseSleep(const std::string& rest, Command& command) {
  return Milliseconds(rest, command.ms) ? "" : WaitWanted();
}

// expect TEXT [MS], or expect "TEXT" [MS]: a text in double quotes is taken whole (up to the last
// quote of the line), numbers and all; else a last word that is a number after the text is the wait.
std::string ParseExpect(const std::string& rest, Command& command) {
  command.text = rest;
  command.ms = kDefaultExpectMs;
  std::string wait;
  if (!rest.empty() && rest[0] == '"') {
    const auto closing = rest.find_last_of('"');
    if (closing == 0) return "the quoted text has no closing quote";
    command.text = rest.substr(1, closing - 1);
    wait = Trim(rest.substr(closing + 1));
    if (!wait.empty() && rest.find_first_of(" \t", closing + 1) != closing + 1) return WaitWanted();
  } else if (const auto last = rest.find_last_of(" \t"); last != std::string::npos) {
    const std::string tail = rest.substr(last + 1);
    if (LooksLikeANumber(tail)) {
      wait = tail;
      command.text = Trim(rest.substr(0, last));
    }
  }
  if (!wait.empty() && !Milliseconds(wait, command.ms)) return WaitWanted();
  if (command.text.empty()) return "give the text to wait for";
  return "";
}

// clang-format off
const CommandRow kCommands[] = {
    {"stack1",     "",          "", nullptr,     &Session::Press,      &TMain::AcceptButton1},
    {"stack2",     "",          "", nullptr,     &Session::Press,      &TMain::AcceptButton2},
    {"return",     "",          "", nullptr,     &Session::Press,      &TMain::ReturnButton},
    {"hold",       "",          "", nullptr,     &Session::Press,      &TMain::HoldButton},
    {"wait",       "",          "", nullptr,     &Session::Press,      &TMain::Button1},
    {"inhibit",    "",          "", nullptr,     &Session::Press,      &TMain::InhibButton},
    {"uninhibit",  "",          "", nullptr,     &Session::Press,      &TMain::UnInhButton},
    {"connect",    "",          "", nullptr,     &Session::Connect,    nullptr},
    {"disconnect", "",          "", nullptr,     &Session::Disconnect, nullptr},
    {"sleep",      "MS",        "", ParseSleep,  &Session::Sleep,      nullptr},
    {"expect",     "TEXT [MS]", "default 10000", ParseExpect, &Session::Expect, nullptr},
    {"summary",    "",          "", nullptr,     &Session::Summary,    nullptr},
    {"quit",       "",          "", nullptr,     &Session::Quit,       nullptr},
};
// clang-format on

Command Bad(std::string error) {
  Command command;
  command.error = std::move(error);
  return command;
}

// The length of the UTF-8 sequence that starts at `at`, or 0 when none does.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x06 ? 2
                             : (lead >> 4) == 0x0E ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

std::span<const CommandRow> CommandRows() { return kCommands; }

std::string Shown(const std::string& line) {
  static const char digits[] = "0123456789ABCDEF";
  std::string shown;
  std::size_t characters = 0, at = 0;
  for (; at < line.size() && characters < kLongestShown; ++characters) {
    const std::size_t length = Utf8Length(line, at);
    const auto byte = static_cast<unsigned char>(line[at]);
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      shown += std::string("\\x") + digits[byte >> 4] + digits[byte & 0x0F];
      ++at;
    } else {
      shown.append(line, at, length);
      at += length;
    }
  }
  if (at < line.size()) shown += "...";
  return shown;
}

Command ParseCommand(const std::string& input) {
  const std::string line = Trim(input);
  if (line.empty() || line[0] == '#') return {};
  const auto space = line.find_first_of(" \t");
  const std::string name = line.substr(0, space);
  const std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
  const CommandRow* row = std::find_if(std::begin(kCommands), std::end(kCommands),
                                       [&name](const CommandRow& r) { return name == r.name; });
  if (row == std::end(kCommands)) return Bad("unknown command: " + Shown(line));
  Command command;
  if (row->parse == nullptr) {
    if (!rest.empty()) return Bad(name + " takes no argument: " + Shown(line));
  } else if (const std::string wrong = row->parse(rest, command); !wrong.empty()) {
    return Bad(name + ": " + wrong + ": " + Shown(line));
  }
  command.row = row;
  return command;
}

std::string CommandsHelp() {
  constexpr std::size_t kWidth = 90;
  std::string text, line = "Commands:";
  const std::size_t count = std::size(kCommands);
  for (std::size_t i = 0; i < count; ++i) {
    const CommandRow& row = kCommands[i];
    std::string item = row.name;
    if (*row.arguments != '\0') item += std::string(" ") + row.arguments;
    if (*row.note != '\0') item += std::string(" (") + row.note + ")";
    item += i + 1 < count ? "," : ".";
    if (line.size() + 1 + item.size() > kWidth) {
      text += line + "\n";
      line = item;
    } else {
      line += " " + item;
    }
  }
  return text + line + "\n";
}

}  // namespace cli
