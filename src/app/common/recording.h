// The record both programs keep when asked: the --log and --trace files, opened before anything else
// starts and then attached to the window, whose log lines and line traffic they hear.
//
//   Recording  Open the files the options name; Attach them to Main
#pragma once

#include <string>

#include "app/common/options.h"
#include "base/listeners.h"
#include "record/record.h"
#include "ui/MUnit.h"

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
