#include <unistd.h>

#include <csignal>

#include "app/client/console.h"

void PrepareConsole(void (*onStop)(int)) {
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = onStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A terminal closed under the client (a dropped SSH session) ends it as SIGTERM does: disconnected.
  sigaction(SIGHUP, &action, nullptr);
}

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}
