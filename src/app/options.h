// The command line of both programs, and what they share of starting: the record files.
//
//   zanbrel      [--log FILE] [--trace FILE] | --help | --version
//   zanbrel-cli  --port PORT [--log FILE] [--trace FILE] | --help | --version
//
// An option's value follows it as the next word or after "=" (--log=FILE).
//
//   Options         what the command line asked for
//   ParseOptions    reads the words after the program's name (ProgramArguments); false with a message
//                   for an option it does not know or one without its value
//   Recording       the --log and --trace files: Open them before anything else, then Attach them to Main
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "record/record.h"
#include "ui/MUnit.h"

struct Options {
  std::string log;    // empty: no log file
  std::string trace;  // empty: no trace file
  std::string port;   // the client's --port
  bool help = false;
  bool version = false;
};

bool ParseOptions(const std::vector<std::string>& words, bool withPort, Options& options, std::string& error);

// The files hear the window for as long as the recording is there; the window may go first or last.
class Recording {
 public:
  Recording() = default;
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // Opens the files the options name, for appending. False, with a message that names the file and the
  // system's reason, when one cannot be opened.
  bool Open(const Options& options, std::string& error);
  // The log file hears every line Memo1 gains; the trace file every write the port took and every read
  // that returned bytes. Without the files nothing is attached and nothing changes.
  void Attach(TMain& window);

 private:
  record::RecordFile log_, trace_;
  // After the files: they stop hearing before the files close.
  base::Subscription logHeard_, lineHeard_;
};
