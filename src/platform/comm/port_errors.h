// The serial layer's own error codes, beside the system's, with the operator's words for each: one list
// for every kind of port and both platforms. They sit in the range Windows leaves to applications (bit
// 29), so no code of the system is ever mistaken for one; GetLastError gives them as it gives the
// system's.
//
//   ERROR_NOT_A_TERMINAL, ERROR_IS_CONSOLE  a local device that is no serial line, or the system console
//   net::kError...   the network port's: a bad address (no port number, one out of range, a path
//                    after it, IPv6 without brackets, any other malformed name), a name that does not resolve, a connection
//                    refused, timed out or unreachable, a server without the COM-PORT-OPTION, one that
//                    does not answer or closes the connection, one that takes nothing (a write held
//                    back), one that applied other line settings than those asked, a connection that
//                    ended while connected (a lost port)
//   ErrorOfErrno     an errno that no code stands for, carried in the low 16 bits of kErrnoErrors;
//                    ErrnoOf reads it back (0 for any other code)
//   OwnErrorText     the words for one of the codes of the list, "" for any other
#pragma once

#include "serial_api.h"

inline constexpr DWORD ERROR_NOT_A_TERMINAL = 0x20000001u;
inline constexpr DWORD ERROR_IS_CONSOLE = 0x20000002u;

namespace comm::net {
inline constexpr DWORD kErrorBadAddress = 0x20000010u;
inline constexpr DWORD kErrorNameUnknown = 0x20000011u;
inline constexpr DWORD kErrorRefused = 0x20000012u;
inline constexpr DWORD kErrorConnectTimeout = 0x20000013u;
inline constexpr DWORD kErrorUnreachable = 0x20000014u;
inline constexpr DWORD kErrorNoComPort = 0x20000015u;
inline constexpr DWORD kErrorNoAnswer = 0x20000016u;
inline constexpr DWORD kErrorClosed = 0x20000017u;
inline constexpr DWORD kErrorNotTaking = 0x20000028u;
inline constexpr DWORD kErrorLineNotSet = 0x20000018u;
inline constexpr DWORD kErrorConnectionLost = 0x20000019u;
inline constexpr DWORD kErrorNoPortNumber = 0x2000001Au;
inline constexpr DWORD kErrorBadPortNumber = 0x2000001Bu;
inline constexpr DWORD kErrorPathAfterPort = 0x2000001Cu;
inline constexpr DWORD kErrorIPv6Brackets = 0x2000001Du;
}  // namespace comm::net

inline constexpr DWORD kErrnoErrors = 0x30000000u;
inline constexpr DWORD ErrorOfErrno(int error) {
  return kErrnoErrors | (static_cast<DWORD>(error) & 0xFFFFu);
}
inline constexpr int ErrnoOf(DWORD error) {
  return (error & 0xF0000000u) == kErrnoErrors ? static_cast<int>(error & 0xFFFFu) : 0;
}

namespace comm {

struct OwnError {
  DWORD code;
  const char* text;
};

// clang-format off
inline constexpr OwnError kOwnErrors[] = {
    {ERROR_NOT_A_TERMINAL,      "not a terminal device"},
    {ERROR_IS_CONSOLE,          "the system console, not a serial line to a device"},
    {net::kErrorBadAddress,     "not a network port (rfc2217://HOST:PORT, [IPv6]:PORT)"},
    {net::kErrorNoPortNumber,   "no port number after the host (rfc2217://HOST:PORT)"},
    {net::kErrorBadPortNumber,  "the port number is not one of 1 to 65535"},
    {net::kErrorPathAfterPort,  "nothing may follow the port number (rfc2217://HOST:PORT, no path)"},
    {net::kErrorIPv6Brackets,   "an IPv6 address goes in brackets (rfc2217://[ADDRESS]:PORT)"},
    {net::kErrorNameUnknown,    "the host name does not resolve"},
    {net::kErrorRefused,        "the connection was refused (no serial server on that port)"},
    {net::kErrorConnectTimeout, "no connection within 3 s"},
    {net::kErrorUnreachable,    "the host cannot be reached"},
    {net::kErrorNoComPort,      "the server refuses the COM-PORT-OPTION (RFC 2217)"},
    {net::kErrorNoAnswer,       "the server did not answer within 3 s (is it an RFC 2217 server?)"},
    {net::kErrorClosed,         "the server closed the connection (is its serial device there and free?)"},
    {net::kErrorNotTaking,      "the server takes nothing: requests are held back until it answers again"},
    {net::kErrorLineNotSet,     "the server applied other line settings than those asked"},
    {net::kErrorConnectionLost, "the connection to the serial server ended (the server stopped, or the network failed)"},
};
// clang-format on

inline const char* OwnErrorText(DWORD error) {
  for (const OwnError& own : kOwnErrors)
    if (own.code == error) return own.text;
  return "";
}

}  // namespace comm
