#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>

#include "app/client/console.h"

void PrepareConsole(void (*onStop)(int)) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
  // Ctrl+C and Ctrl+Break in the console arrive as SIGINT; SIGTERM only from within the program.
  std::signal(SIGINT, onStop);
  std::signal(SIGTERM, onStop);
}
