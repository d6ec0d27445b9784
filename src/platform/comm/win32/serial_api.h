// The serial API's names, records and values on Windows: the system's own (kernel32's DCB,
// COMMTIMEOUTS, error codes, Sleep, GetLastError). The calls that take a port are the port table's
// (port_kind.h: comm::port::CreateFileA ...), which hands a local port to kernel32 unchanged
// (kernel32_port.h) and a network port to remote_port.h; the system's calls of the same names stay the
// system's.
#pragma once

#include "platform/windows_api.h"
