// The record: lines with their local time, appended to a file that outlives the program.
//
// A record file is opened for appending (never truncated: a second run adds to the first) and is
// written a whole line at a time, each line handed to the system at once, so a crash or a killed
// process loses nothing already written. Lines are UTF-8 and end in LF on every platform.
//
// Every write is checked: the first one that fails (a full disk, a stick pulled out, any error) is
// kept with the system's reason, and nothing more is written to that file. A record goes to a file or
// a FIFO, never to a device: a terminal, a serial port or the console (the validator's own line among
// them) is refused before anything opens it, and so are, on Windows, the reserved device names (CON,
// PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension, in any folder) and the device
// namespace (\\.\).
//
// Each line's format, and the texts that refuse a file, are in formats.h.
//
//   ReservedDeviceName  whether a path's last part is one of Windows' reserved device names
//   RecordFile          Open a path for appending (the reason when it cannot or must not), Write one
//                       stamped line, Failure (the first write that failed), Discard (an unused file)
#pragma once

#include <cstdio>
#include <string>

#include "record/formats.h"

namespace record {

bool ReservedDeviceName(const std::string& path);

class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Whether `path` may hold a record; false, with the reason, for a device (see above). Nothing opens.
  static bool Allowed(const std::string& path, std::string& reason);
  // Opens `path` for appending, creating it when it is not there. False, with the reason in `reason`,
  // when it cannot be opened or is not Allowed (a FIFO that nobody reads cannot be opened).
  bool Open(const std::string& path, std::string& reason);
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }
  // Appends "<stamp> <text>\n" for now and flushes it. Nothing when the file is not open or a write to
  // it has failed; false when the line did not reach the system, now or because of that failure.
  bool Write(const std::string& text);
  // The same with the line's time given: what it tells of happened at `when` (a frame a monitor heard).
  bool Write(const std::string& text, std::chrono::system_clock::time_point when);
  // The system's reason for the first write that failed; "" while every one went through.
  const std::string& Failure() const { return failure_; }
  // Closes the file, and removes it when this Open created it and nothing was written to it (a start
  // that fails leaves no empty file behind).
  void Discard();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string failure_;
  bool created_ = false;
  bool written_ = false;
};

}  // namespace record
