// The command line of both programs, as one table: each option's name, its value's name, its help, the
// programs that take it, and what it sets. The parser, the usage, `--help` and the test that holds the
// manual pages to the table all read it.
//
//   zanbrel      [--port PORT] [--log FILE] [--trace FILE] | --help | --version
//   zanbrel-cli  --port PORT [--log FILE] [--trace FILE] [--report FILE] [--acceptance FILE] [--reconnect]
//                | --help | --version | --list
//   zanbrel-monitor  [--host PORT] [--device PORT] [--from-trace FILE] [--log FILE] [--pcap FILE]
//                    [--reconnect] | --help | --version
//
// An option's value follows it as the next word or after "=" (--log=FILE). An option given twice is
// refused (under either of its names), so that a command line never means other than it says.
//
//   Options       what the command line asked for
//   Program       the window program or the client
//   OptionRow     one row of the table; OptionRows the program's rows in the table's order
//   ParseOptions  reads the words after the program's name (ProgramArguments); false with a message for
//                 an option it does not know, one without its value, one given twice, or one the
//                 client needs left out
//   Usage         the "Usage:" lines; OptionsHelp the options' lines of --help
#pragma once

#include <string>
#include <vector>

struct Options {
  std::string log;         // empty: no log file
  std::string trace;       // empty: no trace file
  std::string port;        // the client's port; the window's choice at the start (empty: as always)
  std::string report;      // the client's --report; empty: no report
  std::string acceptance;  // the client's --acceptance: each note's road as CSV; empty: none
  bool reconnect = false;  // the client's --reconnect: a lost port is tried again every second
  bool help = false;
  bool version = false;
  bool list = false;      // the client's --list
  std::string host;       // the monitor's port that hears the host; empty: none
  std::string device;     // the monitor's port that hears the device; empty: none
  std::string pcap;       // the monitor's capture file; empty: none
  std::string fromTrace;  // the monitor reads a trace file instead of ports
};

enum class Program { Window, Client, Monitor };

// How either program ends: done (--help, --version, the window closed), or refused at its start (a bad
// option, a record file that cannot be opened). The client's other statuses are in app/client/session.h.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 2;

struct OptionRow {
  const char* name;      // "--log"
  const char* alias;     // another name for it ("-h"), or nullptr
  const char* argument;  // the value's name in the usage and the help ("FILE"), or nullptr: a switch
  const char* help;      // its lines in --help, each after the first begun with '\n'
  bool window, client;   // which programs take it
  bool required;         // the client cannot do without it (the window needs no option)
  bool alone;            // a switch given on its own, instead of a session (--help, --version)
  // Sets what the option asks for; a switch is given an empty value.
  void (*take)(Options& options, const std::string& value);
  bool monitor = false;  // zanbrel-monitor takes it
};

std::vector<const OptionRow*> OptionRows(Program program);
bool ParseOptions(const std::vector<std::string>& words, Program program, Options& options,
                  std::string& error);
// "Usage: zanbrel-cli --port PORT [--log FILE] [--trace FILE]\n       zanbrel-cli --help | --version\n"
std::string Usage(Program program);
// "  --log FILE    append every line ...\n", each row's lines after its names, in one column.
std::string OptionsHelp(Program program);
