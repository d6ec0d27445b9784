#include "app/common/options.h"

#include <algorithm>
#include <set>

namespace {

// clang-format off
const OptionRow kOptions[] = {
    // One option, said for each program: the window chooses the port in its list, the client connects to it.
    {"--port", nullptr, "PORT",
     "COM1 or COM2 (as the window maps them), a name of the window's port list\n(ttyUSB0, COM3), a device "
     "path, or a network serial port rfc2217://HOST:PORT;\nthe window chooses it in its list at the start",
     true, false, false, false, [](Options& o, const std::string& v) { o.port = v; }},
    {"--port", nullptr, "PORT",
     "COM1 or COM2, a name of the port list (ttyUSB0, COM3; --list shows them), a\ndevice path, or a "
     "network serial port rfc2217://HOST:PORT; the client connects to it\nat once",
     false, true, true, false, [](Options& o, const std::string& v) { o.port = v; }},
    {"--host", nullptr, "PORT",
     "the port that hears what the host sends (one side of a tapped line): a port\nas --port names it",
     false, false, false, false, [](Options& o, const std::string& v) { o.host = v; }, true},
    {"--device", nullptr, "PORT",
     "the port that hears what the device sends (the other side)",
     false, false, false, false, [](Options& o, const std::string& v) { o.device = v; }, true},
    {"--from-trace", nullptr, "FILE",
     "read the frames of a --trace file of zanbrel or zanbrel-cli instead of ports\n(TX the host, RX the device) and end",
     false, false, false, false, [](Options& o, const std::string& v) { o.fromTrace = v; }, true},
    {"--log", nullptr, "FILE", "append every line the log gains to FILE, after its local time",
     true, true, false, false, [](Options& o, const std::string& v) { o.log = v; }, true},
    {"--pcap", nullptr, "FILE",
     "append the frames to FILE as a pcapng capture (Wireshark, tshark), one packet\na frame",
     false, false, false, false, [](Options& o, const std::string& v) { o.pcap = v; }, true},
    {"--trace", nullptr, "FILE",
     "append every write to the port (TX) and every read that returned bytes (RX)\nto FILE in hex, after its local time",
     true, true, false, false, [](Options& o, const std::string& v) { o.trace = v; }},
    {"--report", nullptr, "FILE",
     "write the run as a JUnit XML file to FILE when the client ends: the device,\nthe bills counted, each expect, the log",
     false, true, false, false, [](Options& o, const std::string& v) { o.report = v; }},
    {"--acceptance", nullptr, "FILE",
     "write each note's road as CSV to FILE when the client ends: its start, channel,\noutcome, reason and "
     "times (docs/acceptance.md)",
     false, true, false, false, [](Options& o, const std::string& v) { o.acceptance = v; }},
    {"--reconnect", nullptr, nullptr,
     "when the port is lost (the adapter pulled), try it again every second and\nconnect again once it is back, instead of ending with 3",
     false, true, false, false, [](Options& o, const std::string&) { o.reconnect = true; }, true},
    {"--help", "-h", nullptr, "show this text",
     true, true, false, true, [](Options& o, const std::string&) { o.help = true; }, true},
    {"--version", nullptr, nullptr, "show the program's version",
     true, true, false, true, [](Options& o, const std::string&) { o.version = true; }, true},
    {"--list", nullptr, nullptr,
     "print the port list, one port a line: its name, a tab, what the system knows\nof its device",
     false, true, false, true, [](Options& o, const std::string&) { o.list = true; }},
};
// clang-format on

const char* ProgramName(Program program) {
  switch (program) {
    case Program::Window: return "zanbrel";
    case Program::Client: return "zanbrel-cli";
    case Program::Monitor: return "zanbrel-monitor";
  }
  return "zanbrel";
}

bool Takes(const OptionRow& row, Program program) {
  switch (program) {
    case Program::Window: return row.window;
    case Program::Client: return row.client;
    case Program::Monitor: return row.monitor;
  }
  return false;
}

std::string Names(const OptionRow& row) {
  return row.argument != nullptr ? std::string(row.name) + " " + row.argument : row.name;
}

}  // namespace

std::vector<const OptionRow*> OptionRows(Program program) {
  std::vector<const OptionRow*> rows;
  for (const OptionRow& row : kOptions)
    if (Takes(row, program)) rows.push_back(&row);
  return rows;
}

bool ParseOptions(const std::vector<std::string>& words, Program program, Options& options,
                  std::string& error) {
  const std::vector<const OptionRow*> rows = OptionRows(program);
  std::set<const OptionRow*> given;
  const std::size_t count = words.size();
  for (std::size_t i = 1; i < count; ++i) {
    std::string word = words[i];
    std::string value;
    bool joined = false;
    if (const auto equals = word.find('='); word.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = word.substr(equals + 1);
      word.erase(equals);
      joined = true;
    }
    const auto found = std::find_if(rows.begin(), rows.end(), [&word](const OptionRow* row) {
      return word == row->name || (row->alias != nullptr && word == row->alias);
    });
    // A switch takes no value, not even after "=".
    if (found == rows.end() || ((*found)->argument == nullptr && joined)) {
      error = "unknown option: " + words[i];
      return false;
    }
    const OptionRow& row = **found;
    if (!given.insert(&row).second) {
      error = std::string(row.name) + " is given twice";
      return false;
    }
    if (row.argument != nullptr) {
      if (!joined) {
        if (i + 1 >= count) {
          error = word + " needs a value";
          return false;
        }
        value = words[++i];
      }
      if (value.empty()) {
        error = word + " needs a value";
        return false;
      }
    }
    row.take(options, value);
  }
  if (options.help || options.version || options.list) return true;
  for (const OptionRow* row : rows) {
    if (row->required && program == Program::Client && given.count(row) == 0) {
      error = std::string(row->name) + " is needed";
      return false;
    }
  }
  return true;
}

std::string Usage(Program program) {
  const std::string name = ProgramName(program);
  std::string valued, switches;
  for (const OptionRow* row : OptionRows(program)) {
    if (row->alone) {
      switches += (switches.empty() ? "" : " | ") + std::string(row->name);
    } else {
      const bool needed = row->required && program == Program::Client;
      valued += needed ? " " + Names(*row) : " [" + Names(*row) + "]";
    }
  }
  return "Usage: " + name + valued + "\n       " + name + " " + switches + "\n";
}

std::string OptionsHelp(Program program) {
  const std::vector<const OptionRow*> rows = OptionRows(program);
  std::size_t column = 0;
  for (const OptionRow* row : rows) column = std::max(column, Names(*row).size() + 2);
  std::string text;
  for (const OptionRow* row : rows) {
    std::string names = Names(*row);
    text += "  " + names + std::string(column - names.size(), ' ');
    for (const char* c = row->help; *c != '\0'; ++c) {
      text += *c;
      if (*c == '\n') text += std::string(column + 2, ' ');
    }
    text += '\n';
  }
  return text;
}
