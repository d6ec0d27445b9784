// The local port kind on POSIX systems: a serial device (a USB adapter, an on-board port, a
// pseudo-terminal) over termios, behind the serial operations (port_kind.h) with the meanings of the
// Windows serial API.
//
// Opening a port:
//  - only devices are opened: COM1 and COM2 resolved (port_names.h) and device paths (the listed
//    ports, a path given on the command line); and only a terminal device that is not the system
//    console (a machine that boots with its console on /dev/ttyS0 would otherwise get frames written
//    into its console);
//  - O_NOCTTY, so the port never becomes our controlling terminal, and O_CLOEXEC;
//  - O_NONBLOCK, so the open does not wait for carrier detect and reads can return at once;
//  - sharing mode 0 means exclusive: TIOCEXCL keeps out other programs that are not privileged, and a
//    non-blocking flock keeps out everyone who asks for the same lock, root included;
//  - the terminal is put in raw mode: no echo, no line editing, no signals, no translation of CR and
//    LF, and no XON/XOFF processing, which would swallow the status codes 11h and 13h. The line
//    settings proper (speed, byte size, parity, stop bits, hardware flow control) stay as they were
//    until SetCommState.
//
//   GetTimeouts  the handle's five timeouts (all zero after the open); SetTimeouts replaces them
//   GetState     the line settings from the terminal as a DCB; SetState applies a DCB's baud rate, byte
//                size, parity, stop bits and flow control
//   Write        all bytes, waiting until they have left the port, within the write timeouts (a second
//                beyond the line time when there are none)
//   Read         under the read timeouts (read_timeouts.h); a device gone fails reads and writes: EIO
//                and a hang-up as ERROR_GEN_FAILURE, ENXIO and ENODEV as ERROR_DEVICE_REMOVED
//                (port_lost.h)
//   Close        releases the port and its lock
//
// Handles count from 0x5E0000, a base that no pointer or descriptor in use resembles, and are never
// reused.
#pragma once

#include "port_kind.h"

namespace comm {

class TermiosPort : public PortKind {
 public:
  bool Claims(const std::string& device) const override;
  HANDLE Open(const std::string& device, DWORD access, DWORD share, DWORD& error) override;
  DWORD GetTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) override;
  DWORD SetTimeouts(HANDLE handle, const COMMTIMEOUTS* timeouts) override;
  DWORD GetState(HANDLE handle, DCB* dcb) override;
  DWORD SetState(HANDLE handle, const DCB* dcb) override;
  DWORD Write(HANDLE handle, const void* bytes, DWORD count, DWORD* written) override;
  DWORD Read(HANDLE handle, void* bytes, DWORD count, DWORD* got) override;
  DWORD Close(HANDLE handle) override;
};

}  // namespace comm
