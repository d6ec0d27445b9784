// zanbrel: the bench tool for ID-003 banknote validators. One window; closing it ends the program.
//
//   zanbrel [--log FILE] [--trace FILE]
//   zanbrel --help | --version
//
// The command line is read before the window toolkit is touched, so --help, --version and a record
// file that cannot be opened need no display; the window opens only once the files are open.
#include "app/arguments.h"
#include "app/options.h"
#include "app/say.h"
#include "app/version.h"
#include "platform/forms/backend.h"
#include "ui/MUnit.h"

namespace {

const char* const kUsage =
    "Usage: zanbrel [--log FILE] [--trace FILE]\n"
    "       zanbrel --help | --version\n"
    "\n"
    "The bench tool for ID-003 banknote validators: choose the port, press Connect.\n"
    "\n"
    "  --log FILE    append every line the log gains to FILE, after its local time\n"
    "  --trace FILE  append every write to the port (TX) and every read that returned bytes (RX)\n"
    "                to FILE in hex, after its local time\n"
    "  --help        show this text\n"
    "  --version     show the program's version\n";

}  // namespace

int main(int argc, char** argv) {
  Application->Initialize();
  Application->SetTitleFromProgram(argv[0]);
  const std::string title = Application->Title();

  Options options;
  std::string error;
  if (!ParseOptions(ProgramArguments(argc, argv), false, options, error)) {
    Complain(title, error + "\n\n" + kUsage);
    return 2;
  }
  if (options.help) {
    Say(title, kUsage);
    return 0;
  }
  if (options.version) {
    Say(title, "zanbrel " + std::string(ZanbrelVersion) + "\n");
    return 0;
  }
  Recording recording;
  if (!recording.Open(options, error)) {
    Complain(title, error);
    return 2;
  }

  Application->SetBackend(&PlatformBackend());
  Application->CreateForm(Main);
  recording.Attach(*Main);
  Application->Run();
  return 0;
}
