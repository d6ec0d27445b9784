#include <csignal>
#include <cstdlib>

#include "app/console.h"

void PrepareConsole(void (*onStop)(int)) {
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = onStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

std::string PortItem(const std::string& port) {
  if (port == "COM1" || port == "COM2") return port;
  // A name the window's list does not hold: a device path (absolute or relative), through COM1's
  // mapping. What is not a path stays as given, and the open refuses it as a name the tool does not offer.
  if (port.find('/') != std::string::npos) {
    setenv("ZANBREL_COM1", port.c_str(), 1);
    return "COM1";
  }
  return port;
}
