// zanbrel: the bench tool for ID-003 banknote validators. One window; closing it ends the program.
//
//   zanbrel [--port PORT] [--log FILE] [--trace FILE]
//   zanbrel --help | --version
//
// The command line is read before the window toolkit is touched, so --help, --version and a record
// file that cannot be opened need no display; the window opens only once the files are open.
#include "app/common/arguments.h"
#include "app/common/options.h"
#include "app/common/recording.h"
#include "app/common/version.h"
#include "app/window/say.h"
#include "platform/forms/backend.h"
#include "ui/MUnit.h"

namespace {

std::string Help() {
  return Usage(Program::Window) +
         "\n"
         "The bench tool for ID-003 banknote validators: choose the port, press Connect.\n"
         "\n" +
         OptionsHelp(Program::Window);
}

}  // namespace

int main(int argc, char** argv) {
  Application->Initialize();
  Application->SetTitleFromProgram(argv[0]);
  const std::string title = Application->Title();

  Options options;
  std::string error;
  if (!ParseOptions(ProgramArguments(argc, argv), Program::Window, options, error)) {
    Complain(title, error + "\n\n" + Help());
    return kExitRefused;
  }
  if (options.help) {
    Say(title, Help());
    return kExitOk;
  }
  if (options.version) {
    Say(title, "zanbrel " + std::string(ZanbrelVersion) + "\n");
    return kExitOk;
  }
  Recording recording;
  if (!recording.Open(options, error)) {
    Complain(title, error);
    return kExitRefused;
  }

  Application->SetBackend(&PlatformBackend());
  Application->CreateForm(Main);
  // A record that stops being written is said at once; the window and the live log go on.
  recording.OnFailure = [title](const std::string& message) {
    Application->MessageBox({message, title, TMessageIcon::Error});
  };
  recording.Attach(*Main);
  if (!options.port.empty()) Main->ChoosePort(options.port);
  Application->Run();
  return kExitOk;
}
