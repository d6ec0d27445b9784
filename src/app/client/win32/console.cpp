#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>

#include "app/client/console.h"
#include "platform/text/utf16.h"

void PrepareConsole(void (*onStop)(int)) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
  // Ctrl+C and Ctrl+Break in the console arrive as SIGINT; SIGTERM only from within the program.
  std::signal(SIGINT, onStop);
  std::signal(SIGTERM, onStop);
}

std::string HostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &length)) return {};
  return text::Utf16ToUtf8(std::wstring_view(name, length));
}
