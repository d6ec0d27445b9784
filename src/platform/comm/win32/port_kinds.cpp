// The kinds of port on Windows, in the order they are asked to claim a name: a network port by its
// "rfc2217://" name, every other name the system's. A new kind is one more row.
#include "kernel32_port.h"
#include "port_kind.h"
#include "remote_port.h"

namespace comm {

const std::vector<PortKind*>& PortKinds() {
  static RemotePort remote;
  static Kernel32Port kernel32;
  static const std::vector<PortKind*> kinds = {&remote, &kernel32};
  return kinds;
}

}  // namespace comm
