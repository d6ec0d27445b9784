// The formats of the record files, in one place: every line a record file holds and every refusal said
// of one. A new record file or a new kind of line gets its maker here, beside the others.
//
//   Stamp        "YYYY-MM-DD HH:MM:SS.mmm" in local time
//   HexBytes     "FC 05 11 27 56": upper-case hex, one space between bytes
//   Stamped      "<stamp> <text>": a line of the log file and of the trace file, and of the report's
//                system-out, without its line end
//   TraceBytes   "TX FC 05 50 AA 05", "RX FC 05 16 98 22": a write the port took, a read that returned
//                bytes
//   TraceLost    "LOST <reason>": the port lost, the device gone
//   CannotOpen   "cannot open the WHAT file PATH: REASON", a record file refused at the start
//   CannotWrite  "cannot write the WHAT file PATH: REASON", a record file's write that failed
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace record {

std::string Stamp(std::chrono::system_clock::time_point when);
std::string HexBytes(const unsigned char* bytes, std::size_t count);
std::string Stamped(std::chrono::system_clock::time_point when, const std::string& text);

enum class Traced { Sent, Received };
std::string TraceBytes(Traced direction, const unsigned char* bytes, std::size_t count);
std::string TraceLost(const std::string& reason);

// The files' names in these texts: "log", "trace", "report", "capture".
inline constexpr const char* kLogFile = "log";
inline constexpr const char* kTraceFile = "trace";
inline constexpr const char* kReportFile = "report";
inline constexpr const char* kCaptureFile = "capture";  // zanbrel-monitor's pcapng
std::string CannotOpen(const char* what, const std::string& path, const std::string& reason);
std::string CannotWrite(const char* what, const std::string& path, const std::string& reason);

}  // namespace record
