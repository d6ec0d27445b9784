// The record both programs keep when asked: the --log and --trace files, opened before anything else
// starts and then attached to the window, whose log lines, line traffic and lost port they hear.
//
// Both paths are looked at before either file opens (a device is refused, record.h), and a start
// that fails leaves no empty file it created. The first write that fails on a file is told once,
// through the handler the program gives (the window: a message box; the client: standard error and
// its end), with the file and the reason; the other file and the window go on.
//
//   Recording  Open the files the options name; Attach them to Main; OnFailure; Discard
#pragma once

#include <functional>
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
  // reason, when one may not or cannot be opened; then neither is open, and a file this call created
  // is gone again.
  bool Open(const Options& options, std::string& error);
  // The log file hears every line Memo1 gains; the trace file every write the port took, every read
  // that returned bytes, and a lost port ("LOST <reason>"). Without the files nothing is attached and
  // nothing changes.
  void Attach(TMain& window);
  // Told once per file, after the event handler that wrote (Application->AfterHandler), of the first
  // write that failed: "cannot write the log file PATH: REASON".
  std::function<void(const std::string& message)> OnFailure;
  // Closes the files; one this run created and never wrote to is removed (a start that failed).
  void Discard();

 private:
  void Write(record::RecordFile& file, const char* what, const std::string& text);

  record::RecordFile log_, trace_;
  // After the files: they stop hearing before the files close.
  base::Subscription logHeard_, lineHeard_, lostHeard_, notesHeard_;
};
