// The device link: one serial port, one 256-byte exchange buffer, and the three steps every exchange
// is built of.
//
// Every frame goes out of and every answer comes into ExchangeBuffer. Sending copies the stored
// frame's length-prefixed form into bytes 0 to n (byte 0 = n) and writes bytes 1 to n; a receive
// pauses 65 ms and then takes whatever has arrived, up to 255 bytes, into bytes 0 to k - 1, leaving
// the rest as it was. Nothing is discarded before a send: bytes that arrive after a receive wait in
// the port for the next one. The three exchanges:
//   SendFrame, ClearBuffer, Receive   polls, commands, acknowledgements, most connect steps
//   SendFrame, Receive, ClearBuffer   the reset
//   SendFrame, Receive, (read), Clear the software version
// In the last two an absent answer leaves the frame just sent in the buffer (length 5).
//
// Results of the port operations are not examined, with two exceptions: OpenPort says whether the
// port could be opened, and why not, so that the window never shows a port it does not have as
// connected; and a write or read that fails because the device is gone (comm::PortLost: a pulled
// adapter, a line that hung up) is kept in LostError, which the window looks at after each exchange;
// from then on until the next open, SendFrame writes nothing and Receive neither pauses nor reads.
// A device that stays silent fails nothing. Writes and reads on a port that is not open fail silently.
//
//   SendFrame    copy a stored frame into the buffer and write it in one write call
//   ClearBuffer  zero all 256 bytes
//   Receive      pause 65 ms, then one read of at most 255 bytes into the buffer from byte 0
//   OpenPort     open a port by name or path exclusively, set the read-interval timeout and 9600 8E1
//   ClosePort    release the port; PortHandle becomes invalid
//   PortLost     whether the open port's device has gone since it was opened
//   TapLine      hear every write the port took and every read that returned bytes (a record of the line),
//                for as long as the subscription it gives is held
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/listeners.h"
#include "link/frames.h"
#include "serial_api.h"

// The link state, owned by the window for its whole life and zero-filled when it is created.
struct TLinkState {
  bool Connected;
  HANDLE PortHandle;
  DCB PortSettings;
  Byte ExchangeBuffer[256];
  Byte PreviousAnswer[256];  // length-prefixed copy of ExchangeBuffer after the last receive
  COMMTIMEOUTS PortTimeouts;
  DWORD LostError;  // the first error that meant the device was gone since the open; 0 while none did
};

namespace devlink {

inline constexpr DWORD kReceivePauseMs = 65;    // the device answers within this time after a request
inline constexpr DWORD kReceiveMaxBytes = 255;  // byte 255 of the buffer is never written by a receive

struct OpenResult {
  bool opened = false;
  std::string device;  // what the port name stands for on this machine
  std::string reason;  // the system's reason when not opened
};

// What went over the line, taken at the link's own write and read, so it is what the port was given
// (the bytes of a write it took) and what it returned (the bytes of a read that got any). The
// decoder's acknowledgement goes out through SendFrame too. Every tap hears it, in the order they were
// made, each for as long as its subscription is held (the log file's, a test's); without one nothing
// is heard. The taps are the process's, as the port's calls are: on the window's thread only.
enum class Direction { Sent, Received };
using LineTap = std::function<void(Direction direction, const Byte* bytes, std::size_t count)>;
base::Subscription TapLine(LineTap tap);

void SendFrame(TLinkState& link, const StoredFrame& frame);
void ClearBuffer(TLinkState& link);
void Receive(TLinkState& link);
OpenResult OpenPort(TLinkState& link, const std::string& portName);
void ClosePort(TLinkState& link);
inline bool PortLost(const TLinkState& link) { return link.LostError != 0; }

}  // namespace devlink
