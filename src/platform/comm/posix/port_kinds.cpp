// The kinds of port on POSIX systems, in the order they are asked to claim a name: a network port by
// its "rfc2217://" name, every other name a local device. A new kind is one more row. Also the pause,
// on the monotonic clock, which the build replaces with this file (fuzz/fuzz_serial.cpp).
#include <time.h>

#include <cerrno>

#include "port_kind.h"
#include "remote_port.h"
#include "termios_port.h"

namespace comm {

const std::vector<PortKind*>& PortKinds() {
  static RemotePort remote;
  static TermiosPort termios;
  static const std::vector<PortKind*> kinds = {&remote, &termios};
  return kinds;
}

}  // namespace comm

void Sleep(DWORD dwMilliseconds) {
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += dwMilliseconds / 1000;
  until.tv_nsec += static_cast<long>(dwMilliseconds % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}
