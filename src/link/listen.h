// A port that is only listened to: one side of a tapped line, heard by a monitor that must never
// disturb it.
//
// The port is opened for reading alone (on POSIX the descriptor cannot write; on Windows the handle
// has no write access), for exclusive use, at 9600 8E1 with no flow control, and nothing here ever
// writes to it. A read waits up to a bound for the first byte and then takes all that has arrived, as
// the device link's own timeouts do without the wait.
//
//   OpenListening  open a port by name for listening (COM1, COM2, a name of the port list, a path, a
//                  network port), its reads waiting up to `waitMs`; the device the name stands for;
//                  INVALID_HANDLE_VALUE with the reason on failure
//   ListenRead     wait for bytes, take what has come (up to `room`); false with the error when the
//                  read failed (comm::PortLost tells a device gone)
//   CloseListening release the port
#pragma once

#include <string>

#include "link/frames.h"
#include "serial_api.h"

namespace devlink {

HANDLE OpenListening(const std::string& portName, DWORD waitMs, std::string& device, std::string& reason);
bool ListenRead(HANDLE port, Byte* bytes, DWORD room, DWORD& got, DWORD& error);
void CloseListening(HANDLE port);

}  // namespace devlink
