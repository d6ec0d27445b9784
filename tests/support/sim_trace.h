// Test kit: id003-sim's trace read back, header-only and free of any system call (the Wine suites read
// it too). Each line is "MS WHO [KIND] BYTES" or "MS # NOTE":
//   "12.345 host FC 05 11 27 56", "12.352 dev FC 05 11 27 56", "13.001 dev noise 3A 9F",
//   "13.100 host bad FC 05 11 27 57", "14.000 # unplug"
//
//   TraceLine    one line, parsed
//   ReadTrace    the lines of a trace file so far
//   HostFrames   what the host sent, in order, as hex text: a sound frame as it is ("FC 05 11 27 56"),
//                anything else after its kind ("bad FC 05 11 27 57", "junk 00 13")
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "wire.h"

struct TraceLine {
  double ms = 0;
  std::string who;   // "host", "dev" or "#"
  std::string kind;  // "" for a frame, else "bad", "junk", "noise", "garbage", "flood"; for "#" the note
  wire::Bytes bytes;
  std::string text;  // the line as written

  static TraceLine Parse(const std::string& text) {
    TraceLine line;
    line.text = text;
    std::istringstream in(text);
    in >> line.ms >> line.who;
    std::string rest;
    std::getline(in >> std::ws, rest);
    if (line.who == "#") {
      line.kind = rest;
      return line;
    }
    std::istringstream words(rest);
    std::string first;
    words >> first;
    if (first.size() != 2) {
      line.kind = first;
      std::getline(words >> std::ws, rest);
    }
    line.bytes = wire::Unhex(rest);
    return line;
  }
};

inline std::vector<TraceLine> ReadTrace(const std::string& path) {
  std::vector<TraceLine> lines;
  std::ifstream file(path);
  for (std::string text; std::getline(file, text);) lines.push_back(TraceLine::Parse(text));
  return lines;
}

inline std::vector<std::string> HostFrames(const std::vector<TraceLine>& trace) {
  std::vector<std::string> frames;
  for (const TraceLine& line : trace)
    if (line.who == "host")
      frames.push_back((line.kind.empty() ? "" : line.kind + " ") + wire::Hex(line.bytes));
  return frames;
}
