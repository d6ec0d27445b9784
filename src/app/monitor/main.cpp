// zanbrel-monitor: the command line, then the run (monitor.h).
//
//   zanbrel-monitor [--host PORT] [--device PORT] [--from-trace FILE] [--log FILE] [--pcap FILE]
//                   [--reconnect]
//   zanbrel-monitor --help | --version
#include <cstdio>
#include <string>

#include "app/client/console.h"
#include "app/common/arguments.h"
#include "app/common/options.h"
#include "app/common/version.h"
#include "app/monitor/monitor.h"

namespace {

std::string Help() {
  return Usage(Program::Monitor) +
         "\n"
         "Listens to a tapped ID-003 line, each direction on a port of its own, and prints every frame\n"
         "in time order with what it means; it never writes a byte to either port.\n"
         "\n" +
         OptionsHelp(Program::Monitor) +
         "\n"
         "Ends with 0 at the end of a --from-trace file, 2 when it cannot start (a bad option, a file or\n"
         "a port that cannot be opened), 3 when a port is lost (not with --reconnect), 4 when a write to\n"
         "the log or the capture fails, 128 + N on signal N (130, 143).\n";
}

}  // namespace

int main(int argc, char** argv) {
  PrepareConsole(monitor::StopOnSignal);
  Options options;
  std::string error;
  if (!ParseOptions(ProgramArguments(argc, argv), Program::Monitor, options, error)) {
    std::fprintf(stderr, "zanbrel-monitor: %s\n\n%s", error.c_str(), Help().c_str());
    return monitor::kCannotStart;
  }
  if (options.help) {
    std::fputs(Help().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("zanbrel-monitor %s\n", ZanbrelVersion);
    return 0;
  }
  return monitor::RunMonitor(options);
}
