// zanbrel: the bench tool for ID-003 banknote validators. One window; closing it ends the program.
#include "platform/forms/backend.h"
#include "ui/MUnit.h"

int main(int, char** argv) {
  Application->Initialize();
  Application->SetTitleFromProgram(argv[0]);
  Application->SetBackend(&PlatformBackend());
  Application->CreateForm(Main);
  Application->Run();
  return 0;
}
