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
// A receive that finds the head of a frame whose rest has not come yet waits for the rest: when the
// read's bytes begin with FCh and the length byte after it promises more than arrived, one more read
// asks the port for just the missing bytes, bounded by the time they take on the line (11 bits a byte
// at 9600 baud, 1.146 ms) plus kFrameRestMarginMs. Without that wait the tail of a long answer (the
// software version's 46 bytes take 52.7 ms of line behind a 5.7 ms request) would stay in the port
// and be read as the next answer, its bytes as statuses the device never sent. A whole answer, an
// empty read, a read that does not begin with FCh and a length byte below 5 are taken as they are,
// with no wait and no other call on the port; bytes beyond the frame stay in the port as ever.
//
// For a port whose requests take a while to reach the device (a network port: comm::port::RoundTripMs)
// the pause is 65 ms plus that round trip, so the device has its 65 ms from the moment a request
// reaches it, as on a local line.
//
// Results of the port operations are not examined, with these exceptions: OpenPort says whether the
// port could be opened, and why not, so that the window never shows a port it does not have as
// connected (a network server that did not apply 9600 8E1 is such a port: "the server did not apply
// 9600 8E1 (it answered 19200 8N1)", or "(it did not answer)"); and a write or read that fails because
// the device is gone (comm::PortLost: a pulled adapter, a line that hung up) is kept in LostError,
// which the window looks at after each exchange;
// from then on until the next open, SendFrame writes nothing and Receive neither pauses nor reads.
// A device that stays silent fails nothing. Writes and reads on a port that is not open fail silently.
// A program that is ending (a signal came) says so with StopExchanges: from then on SendFrame writes
// nothing, Receive neither pauses nor reads and Pause returns, so a connect under way runs through at
// once without another frame (a technician who picked the wrong port has not reset that device).
//
//   SendFrame    copy a stored frame into the buffer and write it in one write call
//   ClearBuffer  zero all 256 bytes
//   Receive      pause 65 ms, then one read of at most 255 bytes into the buffer from byte 0 (and the
//                rest of a frame it has begun, bounded)
//   OpenPort     open a port by name or path exclusively, set the read-interval timeout and 9600 8E1
//   ClosePort    release the port; PortHandle becomes invalid and the lost state is cleared
//   PortLost     whether the open port's device has gone since it was opened
//   Pause        wait as the connect waits for a device starting up; returns early once StopExchanges
//   StopExchanges  no more frames, pauses or reads, for the rest of the process; safe in a signal handler
//   TapLine      hear every write the port took and every read that returned bytes (a record of the line),
//                for as long as the subscription it gives is held
//   TapNotes     hear what the link saw beyond the bytes: a receive that waited for a frame's rest, and
//                how long; a read whose first byte was not FCh; a network port's round trip at open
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
  bool HeldBack;    // the port is holding writes back (a network server that takes nothing)
};

namespace devlink {

inline constexpr DWORD kReceivePauseMs = 65;    // the device answers within this time after a request
inline constexpr DWORD kReceiveMaxBytes = 255;  // byte 255 of the buffer is never written by a receive
inline constexpr Byte kSync = 0xFC;             // the first byte of every frame
inline constexpr Byte kMinFrameLength = 5;      // SYNC, LNG, one byte, two check bytes
// The wait for a frame's rest, beyond its bytes' line time: a USB serial adapter hands its bytes over
// on a latency timer, 16 ms by default, so the last of them may reach the system that much after they
// came off the line; 4 ms more for the adapter's USB frame and the system's scheduling.
inline constexpr DWORD kFrameRestMarginMs = 16 + 4;
// The line time of `bytes` at 9600 baud, 11 bits each (start, 8 data, parity, stop), rounded up.
constexpr DWORD LineTimeMs(DWORD bytes) { return (bytes * 11 * 1000 + 9600 - 1) / 9600; }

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

// What the link saw beyond the bytes, said before the bytes it is about:
//   kWaited     a receive waited `ms` for a frame's rest: `late` of the `missing` bytes came (all of
//               them when the frame came whole)
//   kNotFrame   a read whose first byte, `first`, is not FCh (the tail of an earlier answer, or noise)
//   kRoundTrip  a port with a round trip beyond the line's (a network port) was opened: `ms`, which
//               every receive's pause adds to the 65 ms
//   kHeldBack   the port held a write back (a network server that takes nothing): said once, until
//   kTaken      a write goes out again
struct LinkNote {
  enum Kind { kWaited, kNotFrame, kRoundTrip, kHeldBack, kTaken } kind;
  DWORD ms = 0;
  DWORD late = 0;
  DWORD missing = 0;
  Byte first = 0;
  std::string reason = {};  // kHeldBack: the port's words for it
};
using NoteTap = std::function<void(const LinkNote& note)>;
base::Subscription TapNotes(NoteTap tap);

void SendFrame(TLinkState& link, const StoredFrame& frame);
void ClearBuffer(TLinkState& link);
void Receive(TLinkState& link);
OpenResult OpenPort(TLinkState& link, const std::string& portName);
void ClosePort(TLinkState& link);
inline bool PortLost(const TLinkState& link) { return link.LostError != 0; }
void Pause(unsigned milliseconds);
void StopExchanges();

}  // namespace devlink
