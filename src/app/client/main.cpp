// zanbrel-cli: the window's logic on a console, for test rigs. See session.h.
//
//   zanbrel-cli --port PORT [--log FILE] [--trace FILE] [--report FILE] [--acceptance FILE] [--reconnect]
//   zanbrel-cli --help | --version | --list
#include <cstdio>
#include <iostream>

#include "app/client/commands.h"
#include "app/client/console.h"
#include "app/client/session.h"
#include "app/common/arguments.h"
#include "app/common/options.h"
#include "app/common/recording.h"
#include "app/common/version.h"
#include "record/formats.h"
#include "record/whole_file.h"
#include "ui/MUnit.h"

namespace {

std::string Help() {
  return Usage(Program::Client) +
         "\n"
         "Connects to the validator on PORT as the zanbrel window does, polls it every 200 ms, prints each\n"
         "line the log gains, and runs the commands it reads on standard input, one a line.\n"
         "\n" +
         OptionsHelp(Program::Client) + "\n" + cli::CommandsHelp() +
         "Ends with 0 after quit or the end of the input, 1 when an expect times out, 2 when it cannot\n"
         "start (a bad option, a file or a port that cannot be opened), 3 when the port is lost (the\n"
         "device gone; not with --reconnect), 4 when a write to a record file fails, 128 + N on\n"
         "signal N (129, 130, 143), and 5 when input lines were refused and nothing else failed. A report\n"
         "that cannot be written ends with 4 unless the run had failed already.\n";
}

}  // namespace

int main(int argc, char** argv) {
  PrepareConsole(cli::StopOnSignal);
  Options options;
  std::string error;
  if (!ParseOptions(ProgramArguments(argc, argv), Program::Client, options, error)) {
    std::fprintf(stderr, "zanbrel-cli: %s\n\n%s", error.c_str(), Help().c_str());
    return cli::kExitCannotStart;
  }
  if (options.help) {
    std::fputs(Help().c_str(), stdout);
    return cli::kExitDone;
  }
  if (options.version) {
    std::printf("zanbrel-cli %s\n", ZanbrelVersion);
    return cli::kExitDone;
  }
  if (options.list) {
    Application->CreateForm(Main);
    cli::PrintPortList(*Main, stdout);
    return cli::kExitDone;
  }
  Recording recording;
  if (!recording.Open(options, error)) {
    std::fprintf(stderr, "zanbrel-cli: %s\n", error.c_str());
    return cli::kExitCannotStart;
  }
  // A file written whole at the end, asked for when its path is given; false when it cannot be.
  const auto opens = [&error](record::WholeFile& file, const std::string& path, const char* what,
                              std::size_t spools) {
    if (path.empty() || file.Open(path, error, spools)) return true;
    std::fprintf(stderr, "zanbrel-cli: %s\n", record::CannotOpen(what, path, error).c_str());
    return false;
  };
  record::WholeFile report, acceptance;
  if (!opens(report, options.report, record::kReportFile, cli::kReportSpools) ||
      !opens(acceptance, options.acceptance, record::kAcceptanceFile, 1)) {
    recording.Discard();
    return cli::kExitCannotStart;
  }

  Application->Initialize();
  Application->SetTitleFromProgram(argv[0]);
  Application->CreateForm(Main);
  cli::Session session(*Main, std::cin, stdout, stderr);
  if (report.IsOpen()) session.ReportTo(report);
  if (acceptance.IsOpen()) session.AcceptanceTo(acceptance);
  session.SetReconnect(options.reconnect);
  recording.OnFailure = [&session](const std::string& message) { session.RecordFailed(message); };
  recording.Attach(*Main);
  Main->ChoosePort(options.port);  // as the window chooses its --port
  const int status = session.Run();
  // A start that failed leaves no empty record file behind.
  if (status == cli::kExitCannotStart) recording.Discard();
  return status;
}
