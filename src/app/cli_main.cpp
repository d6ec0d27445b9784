// zanbrel-cli: the window's logic on a console, for test rigs. See client.h.
//
//   zanbrel-cli --port PORT [--log FILE] [--trace FILE]
//   zanbrel-cli --help | --version
#include <cstdio>
#include <iostream>

#include "app/arguments.h"
#include "app/client.h"
#include "app/console.h"
#include "app/options.h"
#include "app/version.h"
#include "ui/MUnit.h"

namespace {

const char* const kUsage =
    "Usage: zanbrel-cli --port PORT [--log FILE] [--trace FILE]\n"
    "       zanbrel-cli --help | --version\n"
    "\n"
    "Connects to the validator on PORT as the zanbrel window does, polls it every 200 ms, prints each\n"
    "line the log gains, and runs the commands it reads on standard input, one a line.\n"
    "\n"
    "  --port PORT   COM1 or COM2 (as the window maps them), a name of the window's port list\n"
    "                (ttyUSB0, COM3), or a device path\n"
    "  --log FILE    append every line the log gains to FILE, after its local time\n"
    "  --trace FILE  append every write to the port (TX) and every read that returned bytes (RX)\n"
    "                to FILE in hex, after its local time\n"
    "  --help        show this text\n"
    "  --version     show the program's version\n"
    "\n"
    "Commands: stack1, stack2, return, hold, wait, inhibit, uninhibit, connect, disconnect,\n"
    "sleep MS, expect TEXT [MS] (default 10000), quit.\n"
    "Ends with 0 after quit or the end of the input, 1 when an expect times out, 2 when it cannot\n"
    "start (a bad option, a file or a port that cannot be opened), 128 + N on signal N (130, 143).\n";

}  // namespace

int main(int argc, char** argv) {
  PrepareConsole(cli::StopOnSignal);
  Options options;
  std::string error;
  if (!ParseOptions(ProgramArguments(argc, argv), true, options, error)) {
    std::fprintf(stderr, "zanbrel-cli: %s\n\n%s", error.c_str(), kUsage);
    return cli::ExitCannotStart;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return cli::ExitDone;
  }
  if (options.version) {
    std::printf("zanbrel-cli %s\n", ZanbrelVersion);
    return cli::ExitDone;
  }
  if (options.port.empty()) {
    std::fprintf(stderr, "zanbrel-cli: --port is needed\n\n%s", kUsage);
    return cli::ExitCannotStart;
  }
  Recording recording;
  if (!recording.Open(options, error)) {
    std::fprintf(stderr, "zanbrel-cli: %s\n", error.c_str());
    return cli::ExitCannotStart;
  }

  cli::InputLines input(std::cin);
  cli::Client client(input, stdout, stderr);
  Application->Initialize();
  Application->SetTitleFromProgram(argv[0]);
  Application->SetBackend(&client);
  Application->CreateForm(Main);
  const base::Subscription printed =
      Main->Memo1->Lines.ListenToAdded([&client](const std::string& line) { client.LogLine(line); });
  recording.Attach(*Main);
  cli::ChoosePort(*Main, options.port);
  Application->Run();
  return client.Status();
}
