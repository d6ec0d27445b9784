// The record: lines with their local time, appended to a file that outlives the program.
//
// A record file is opened for appending (never truncated: a second run adds to the first) and is
// written a whole line at a time, each line handed to the system at once, so a crash or a killed
// process loses nothing already written. Lines are UTF-8 and end in LF on every platform.
//
//   Stamp       "YYYY-MM-DD HH:MM:SS.mmm" in local time
//   HexBytes    "FC 05 11 27 56": upper-case hex, one space between bytes
//   RecordFile  Open a path for appending (the system's reason when it cannot), Write one stamped line
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace record {

std::string Stamp(std::chrono::system_clock::time_point when);
std::string HexBytes(const unsigned char* bytes, std::size_t count);

class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens `path` for appending, creating it when it is not there. False, with the system's reason in
  // `reason`, when it cannot be opened.
  bool Open(const std::string& path, std::string& reason);
  bool IsOpen() const { return file_ != nullptr; }
  // Appends "<stamp> <text>\n" for now and flushes it. Nothing when the file is not open.
  void Write(const std::string& text);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace record
