// Telling a lost port from a quiet one, the same on every platform and for every kind of port.
//
// A device that stays silent is not an error: its reads return no bytes. A port whose device is gone
// fails its reads and writes: a pulled USB adapter, a line that hangs up (on POSIX systems read and
// write give EIO, ENXIO or ENODEV, or the line hangs up; the serial layer reports these as
// ERROR_GEN_FAILURE and ERROR_DEVICE_REMOVED), and on Windows the codes the USB serial drivers give
// when their adapter goes (ERROR_BAD_COMMAND, ERROR_ACCESS_DENIED, ERROR_OPERATION_ABORTED,
// ERROR_DEVICE_REMOVED, ERROR_DEVICE_NOT_CONNECTED, ERROR_GEN_FAILURE), and ERROR_NOT_READY, which
// Wine gives for the EIO of a line whose device is gone; a network port whose connection ended gives
// net::kErrorConnectionLost, which names the server instead of a cable. Any port kind behind the
// serial calls reports its own loss with one of these codes.
//
// A line error is not a lost port: on Windows a port whose settings have fAbortOnError (they are left
// as the driver had them) fails every read and write with ERROR_OPERATION_ABORTED after a parity,
// framing or overrun error or a break, until ClearCommError clears the error; what was read is then a
// damaged answer, and the exchange goes on.
//
//   PortLost       whether an error of ReadFile, WriteFile or ClearCommError means the device is gone
//   AbortedByLine  whether a failed read or write's `error`, with the line errors ClearCommError then
//                  reported (`lineErrors`, CE_ flags), was the line's and not a device gone
#pragma once

#include "serial_api.h"

namespace comm {

bool PortLost(DWORD error);
bool AbortedByLine(DWORD error, DWORD lineErrors);

}  // namespace comm
