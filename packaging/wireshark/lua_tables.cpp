// Writes the ID-003 dissector (id003.lua.in) with its two tables filled from the tool's own: the
// stored frames by their names (link/frames.h), the answer table's lines (decode/decoder.h), so the
// dissector names every frame as zanbrel-monitor does.
//
//   zanbrel_lua_tables TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "decode/decoder.h"
#include "link/frames.h"
#include "record/record.h"

namespace {

// A Lua string literal: the lines are UTF-8 and hold no quote or backslash, but say so if one comes.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

void Replace(std::string& text, const std::string& mark, const std::string& with) {
  const std::size_t at = text.find(mark);
  if (at != std::string::npos) text.replace(at, mark.size(), with);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zanbrel_lua_tables TEMPLATE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  std::string lua = text.str();

  std::string frames;
  for (const NamedFrame& named : kAllFrames) {
    const StoredFrame& frame = *named.frame;
    frames += "  [\"" + record::HexBytes(frame.Frame(), frame.Length()) +
              "\"] = " + Quoted(std::string(named.name)) + ",\n";
  }
  std::string lines;
  for (const decode::AnswerRow& row : decode::AnswerTable) {
    char codes[32];
    if (row.detail == decode::kAnyDetail)
      std::snprintf(codes, sizeof codes, "{ 0x%02X, nil, ", row.code);
    else
      std::snprintf(codes, sizeof codes, "{ 0x%02X, 0x%02X, ", row.code, row.detail);
    lines += std::string("  ") + codes + Quoted(row.line) + " },\n";
  }
  frames.pop_back();
  lines.pop_back();
  Replace(lua, "@ID003_HOST_FRAMES@", frames);
  Replace(lua, "@ID003_DEVICE_LINES@", lines);
  std::ofstream out(argv[2], std::ios::binary);
  out << lua;
  return out ? 0 : 1;
}
