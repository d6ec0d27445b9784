// The network serial port, "rfc2217://HOST:PORT": the third kind of port behind the serial operations
// (serial_api.h), beside the local device and the system's own. The platform's CreateFileA hands a
// remote name to Open and every later call on a handle Owns says is remote to the call here, so the
// link opens, sets, writes, reads and closes it as it does a local port.
//
//   Open         connects (3 s at most), asks for binary both ways and the COM-PORT-OPTION, and waits
//                (3 s at most) until the server takes it or refuses it
//   SetState     sends the DCB's speed, byte size, parity, stop bits and flow control as RFC 2217
//                commands and waits (3 s at most) for the server's answers: what it applied must be
//                what was asked
//   GetState     asks the server for its line's settings (each value 0) and waits (3 s at most) for them
//   Write        the serial bytes, FFh doubled, within the write timeouts (1 s beyond none)
//   Read         under the timeouts as a local port reads; in the link's mode (interval MAXDWORD, no
//                totals) what has arrived, at once; never a Telnet byte
//   Close        closes the connection
//   DescribeNetworkError  the operator's words for the network port's own error codes, "" for another
//
// Each call but Open returns an error code of GetLastError's kind, 0 for success; a handle that is not
// one of these, or closed, gives ERROR_INVALID_HANDLE. A connection closed or reset by the server fails
// reads (once the bytes that came before are read) and writes with net::kLineLost, as a serial adapter
// pulled out does. On the window's thread only, as the serial operations are.
#pragma once

#include <string>

#include "serial_api.h"

namespace comm::remote {

inline constexpr int kConnectLimitMs = 3000;
inline constexpr int kAnswerLimitMs = 3000;

bool IsRemote(LPCSTR name);
HANDLE Open(const std::string& name, DWORD& error);
bool Owns(HANDLE handle);
// The pointers as the serial operations take them: a null one (a null count pointer aside) is refused.
DWORD GetTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts);
DWORD SetTimeouts(HANDLE handle, const COMMTIMEOUTS* timeouts);
DWORD GetState(HANDLE handle, DCB* dcb);
DWORD SetState(HANDLE handle, const DCB* dcb);
DWORD Write(HANDLE handle, const void* bytes, DWORD count, DWORD* written);
DWORD Read(HANDLE handle, void* bytes, DWORD count, DWORD* got);
DWORD Close(HANDLE handle);

std::string DescribeNetworkError(DWORD error);

}  // namespace comm::remote
