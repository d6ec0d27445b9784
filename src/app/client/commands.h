// The client's commands, as one table: each command's name, its arguments, what --help adds, how its
// arguments are read, and what it does (a button of the window, or a step of the session). The parser,
// the list of commands in --help and the test that holds the manual page to the table all read it.
//
//   CommandRow     one row: name, arguments, note, parse, run (a Session method), button (for Press)
//   CommandRows    the table, in the order --help and the manual list it
//   Command        one input line, read: its row (none for an empty line or a comment), its values, or
//                  the message that names what is wrong with it
//   ParseCommand   reads one input line; a bad one is named in its message as Shown
//   Shown          a line as a message shows it: at most kLongestShown characters (then "..."), control
//                  bytes and bytes that are no UTF-8 as \xNN
//   CommandsHelp   the "Commands: ..." paragraph of --help
#pragma once

#include <cstddef>
#include <span>
#include <string>

class TButton;
class TMain;

namespace cli {

class Session;
struct Command;

inline constexpr unsigned kDefaultExpectMs = 10000;
inline constexpr unsigned kLongestWaitMs = 86400000;  // a day
inline constexpr std::size_t kLongestShown = 200;

struct CommandRow {
  const char* name;       // "expect"
  const char* arguments;  // as --help shows them ("TEXT [MS]"); "" for none
  const char* note;       // what --help adds after the arguments ("default 10000"); "" for nothing
  // Reads the words after the name into the command; "" when they are right, else what is wrong with
  // them. nullptr for a command that takes no argument.
  std::string (*parse)(const std::string& rest, Command& command);
  void (Session::*run)(const Command& command);
  TButton* TMain::*button;  // the button Session::Press presses; nullptr for the others
};

std::span<const CommandRow> CommandRows();

struct Command {
  const CommandRow* row = nullptr;  // nullptr: nothing to run (an empty line, a comment, or an error)
  unsigned ms = 0;                  // sleep, expect
  std::string text;                 // expect
  std::string error;                // what is wrong with the line; empty when it is right

  std::string Name() const { return row != nullptr ? row->name : ""; }
};

Command ParseCommand(const std::string& line);
std::string Shown(const std::string& line);

// "Commands: stack1, ..., quit.\n", wrapped at 90 columns.
std::string CommandsHelp();

}  // namespace cli
