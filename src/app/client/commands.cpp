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

// sleep MS
std::string ParseSleep(const std::string& rest, Command& command) {
  return Milliseconds(rest, command.ms) ? "" : "give a time in milliseconds";
}

// expect TEXT [MS]: a last word of digits after the text is the time to wait.
std::string ParseExpect(const std::string& rest, Command& command) {
  command.text = rest;
  command.ms = kDefaultExpectMs;
  const auto last = rest.find_last_of(" \t");
  if (last != std::string::npos) {
    const std::string tail = rest.substr(last + 1);
    if (Milliseconds(tail, command.ms)) {
      command.text = Trim(rest.substr(0, last));
    } else if (Digits(tail)) {
      return "a wait of at most " + std::to_string(kLongestWaitMs) + " ms";
    }
  }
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

}  // namespace

std::span<const CommandRow> CommandRows() { return kCommands; }

Command ParseCommand(const std::string& input) {
  const std::string line = Trim(input);
  if (line.empty() || line[0] == '#') return {};
  const auto space = line.find_first_of(" \t");
  const std::string name = line.substr(0, space);
  const std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
  const CommandRow* row = std::find_if(std::begin(kCommands), std::end(kCommands),
                                       [&name](const CommandRow& r) { return name == r.name; });
  if (row == std::end(kCommands)) return Bad("unknown command: " + line);
  Command command;
  if (row->parse == nullptr) {
    if (!rest.empty()) return Bad(name + " takes no argument: " + line);
  } else if (const std::string wrong = row->parse(rest, command); !wrong.empty()) {
    return Bad(name + ": " + wrong + ": " + line);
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
