// Why a port would not open, on Linux, in more words than the error code: for a port in use, the
// programs that hold it; for a port the user may not open, the device's group and how to join it.
//
// The holders are found in a folder standing for /proc: each process's fd/ folder lists the files it
// has open as links, and one whose target is the port's device holds it: the same device numbers, and
// for a pseudo-terminal the same devpts instance (a container's or a chroot's own devpts numbers its
// terminals from 0 again).
// Only the user's own processes can be looked at (root's, all). Two system services take serial
// adapters as they appear, usually running as root where their holding cannot be seen: brltty (for
// braille displays, whose USB chips many serial adapters share) and ModemManager (it probes each new
// serial device as a modem); when one of them runs, the reason says so and how to stop it.
//
//   Holder            a process that has a device open: its program name (comm) and process id
//   HoldersOf         the processes in `proc` that have `device` open, by process id
//   Running           the processes in `proc` whose program name is `program`
//   InUseReason       "in use by another program", then who holds it and what to do about brltty
//                     and ModemManager (running, from `proc`)
//   PermissionReason  "permission denied", then the device's group and how to join it
#pragma once

#include <string>
#include <vector>

namespace comm {

struct Holder {
  std::string program;
  int pid;
  bool operator==(const Holder&) const = default;
};

std::vector<Holder> HoldersOf(const std::string& device, const std::string& proc);
std::vector<Holder> Running(const std::string& program, const std::string& proc);
std::string InUseReason(const std::string& device, const std::string& proc);
std::string PermissionReason(const std::string& device);

}  // namespace comm
