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
//   TraceWaited  "WAIT 12 ms for the frame's rest: 41 of 41 bytes": a receive that waited for the rest
//                of a frame it had begun
//   TraceNotFrame "NOT A FRAME: the read begins with 15h, not FCh": a read that is not a frame's head
//                (the tail of an earlier answer), before the RX line of its bytes
//   TraceRoundTrip "ROUND TRIP 30 ms: ...": a network port's round trip, measured at open
//   TraceHeldBack "HELD BACK: <reason>", TraceTaken "TAKEN: ...": a network server that stopped taking
//                requests, and took them again
//   CsvLine      "1,2026-12-17 18:02:11.042,2,stacked,,412": fields joined by commas, one that holds a
//                comma, a quote or a line end quoted (its quotes doubled); with its line end
//   CannotOpen   "cannot open the WHAT file PATH: REASON", a record file refused at the start
//   CannotWrite  "cannot write the WHAT file PATH: REASON", a record file's write that failed
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace record {

std::string Stamp(std::chrono::system_clock::time_point when);
std::string HexBytes(const unsigned char* bytes, std::size_t count);
std::string Stamped(std::chrono::system_clock::time_point when, const std::string& text);

enum class Traced { Sent, Received };
std::string TraceBytes(Traced direction, const unsigned char* bytes, std::size_t count);
std::string TraceLost(const std::string& reason);
std::string TraceWaited(int ms, int late, int missing);
std::string TraceNotFrame(unsigned char first);
std::string TraceRoundTrip(int ms);
std::string TraceHeldBack(const std::string& reason);
std::string TraceTaken();

std::string CsvLine(const std::vector<std::string>& fields);

// The files' names in these texts: "log", "trace", "report", "capture", "acceptance".
inline constexpr const char* kLogFile = "log";
inline constexpr const char* kTraceFile = "trace";
inline constexpr const char* kReportFile = "report";
inline constexpr const char* kCaptureFile = "capture";  // zanbrel-monitor's pcapng
inline constexpr const char* kAcceptanceFile = "acceptance";
std::string CannotOpen(const char* what, const std::string& path, const std::string& reason);
std::string CannotWrite(const char* what, const std::string& path, const std::string& reason);

}  // namespace record
