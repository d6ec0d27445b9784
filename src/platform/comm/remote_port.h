// The network serial port, "rfc2217://HOST:PORT": a kind of port (port_kind.h) beside the local
// device and the system's own, so the link opens, sets, writes, reads and closes it as it does a local
// port.
//
//   Claims       a name that begins "rfc2217://"
//   Open         connects (3 s at most), asks for binary both ways and the COM-PORT-OPTION, and waits
//                (3 s at most) until the server takes it or refuses it
//   SetState     sends the DCB's speed, byte size, parity, stop bits and flow control as RFC 2217
//                commands and waits (3 s at most) for the server's answers: what it applied must be
//                what was asked (else net::kErrorLineNotSet; no answer, net::kErrorNoAnswer)
//   GetState     asks the server for its line's settings (each value 0) and waits (3 s at most) for them
//   Write        the serial bytes, FFh doubled, within the write timeouts (1 s beyond none), and behind
//                them a question about the line's speed when none is out; held back (kErrorNotTaking)
//                while the server takes nothing: the last question unanswered for a second (or four
//                round trips) or the socket's window full
//   Read         under the read timeouts as a local port reads (read_timeouts.h); in the link's mode
//                (interval MAXDWORD, no totals) what has arrived, at once; never a Telnet byte
//   Close        closes the connection
//   Pause        the pause before a read, taking what arrives meanwhile (so an answer's time is known)
//   RoundTripMs  the connection's round trip: measured at open by GetState's question (the time from
//                the five questions to the server's answers) and kept current by the answers to the
//                writes' questions; a longer measure is taken at once, a shorter one half the way, and
//                an answer that took more than a second (a server that was frozen) is none
//
// Its own error codes are in port_errors.h (net::kError...). A connection closed or reset by the
// server fails reads (once the bytes that came before are read) and writes with net::kLineLost, as a
// serial adapter pulled out does. Handles are odd numbers from 0x7E0001: no handle of the system (a
// multiple of 4) and none of a local port is one. On the window's thread only, as the serial
// operations are.
#pragma once

#include <string>

#include "port_kind.h"

namespace comm {

inline constexpr int kConnectLimitMs = 3000;
inline constexpr int kAnswerLimitMs = 3000;

class RemotePort : public PortKind {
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
  DWORD RoundTripMs(HANDLE handle) override;
  void Pause(HANDLE handle, DWORD ms) override;
};

}  // namespace comm
