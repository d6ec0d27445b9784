#include "link/link.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <utility>

#include "port_errors.h"
#include "port_kind.h"
#include "port_lost.h"
#include "port_names.h"

namespace devlink {

namespace {
base::Listeners<Direction, const Byte*, std::size_t>& Taps() {
  static base::Listeners<Direction, const Byte*, std::size_t> taps;
  return taps;
}

base::Listeners<const LinkNote&>& Notes() {
  static base::Listeners<const LinkNote&> notes;
  return notes;
}

// Set from a signal handler (or, on Windows, the console's control thread): lock-free, so safe there.
std::atomic<bool> stopping{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// "19200 8N1": a line's speed, byte size, parity and stop bits as a serial server's settings read.
std::string LineText(const DCB& dcb) {
  static const char kParity[] = "NOEMS";
  const char parity = dcb.Parity <= SPACEPARITY ? kParity[dcb.Parity] : '?';
  const char* stop = dcb.StopBits == TWOSTOPBITS ? "2" : dcb.StopBits == ONE5STOPBITS ? "1.5" : "1";
  return std::to_string(dcb.BaudRate) + " " + std::to_string(dcb.ByteSize) + parity + stop;
}

// Why a network server's line is not the device's, when the server did not set it: a device at
// another speed or parity would look silent, so the open fails instead. A local port's settings are
// not examined (a pseudo-terminal keeps no parity).
std::string LineRefused(HANDLE port, DWORD error) {
  if (error != comm::net::kErrorLineNotSet && error != comm::net::kErrorNoAnswer) return "";
  std::string answered = "it did not answer";
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (error == comm::net::kErrorLineNotSet && comm::port::GetCommState(port, &dcb))
    answered = "it answered " + LineText(dcb);
  return "the server did not apply 9600 8E1 (" + answered + ")";
}

// Keeps the first failure of a write or read that says the device is gone.
void NoteFailure(TLinkState& link) {
  const DWORD error = ::GetLastError();
  if (link.LostError == 0 && comm::PortLost(error)) link.LostError = error;
}
}  // namespace

base::Subscription TapLine(LineTap tap) { return Taps().Subscribe(std::move(tap)); }
base::Subscription TapNotes(NoteTap tap) { return Notes().Subscribe(std::move(tap)); }

void SendFrame(TLinkState& link, const StoredFrame& frame) {
  const Byte n = frame.Length();
  std::memcpy(link.ExchangeBuffer, frame.bytes, static_cast<std::size_t>(n) + 1);
  // Nothing more goes to a port whose device is gone: the rest of a connect or a decode runs through
  // at once, and the window disconnects after it.
  if (PortLost(link) || stopping) return;
  DWORD written = 0;
  const bool wrote = comm::port::WriteFile(link.PortHandle, link.ExchangeBuffer + 1, link.ExchangeBuffer[0],
                                           &written, nullptr);
  const bool heldBack = !wrote && ::GetLastError() == comm::net::kErrorNotTaking;
  if (!wrote && !heldBack) NoteFailure(link);
  // A server that takes nothing is said once, and again when it takes a write.
  if (heldBack != link.HeldBack && (heldBack || wrote)) {
    link.HeldBack = heldBack;
    LinkNote note{heldBack ? LinkNote::kHeldBack : LinkNote::kTaken};
    if (heldBack) note.reason = comm::OwnErrorText(comm::net::kErrorNotTaking);
    Notes().Notify(note);
  }
  if (written > 0) Taps().Notify(Direction::Sent, link.ExchangeBuffer + 1, written);
}

void ClearBuffer(TLinkState& link) { std::memset(link.ExchangeBuffer, 0, sizeof link.ExchangeBuffer); }

void Receive(TLinkState& link) {
  if (PortLost(link) || stopping) return;
  comm::port::Pause(link.PortHandle, kReceivePauseMs + comm::port::RoundTripMs(link.PortHandle));
  DWORD received = 0;
  Byte* const buffer = link.ExchangeBuffer;
  if (!comm::port::ReadFile(link.PortHandle, buffer, kReceiveMaxBytes, &received, nullptr)) {
    NoteFailure(link);
  } else if (received >= 2 && buffer[0] == kSync && buffer[1] >= kMinFrameLength && buffer[1] > received) {
    // The head of a frame: the port is asked for just its rest, for as long as the rest takes on the
    // line and the margin, and then set back to returning at once.
    LinkNote mark{LinkNote::kWaited};
    mark.missing = std::min<DWORD>(buffer[1], kReceiveMaxBytes) - received;
    COMMTIMEOUTS wait = link.PortTimeouts;
    wait.ReadIntervalTimeout = 0;
    wait.ReadTotalTimeoutMultiplier = 0;
    wait.ReadTotalTimeoutConstant = LineTimeMs(mark.missing) + kFrameRestMarginMs;
    const auto start = std::chrono::steady_clock::now();
    if (comm::port::SetCommTimeouts(link.PortHandle, &wait)) {
      if (!comm::port::ReadFile(link.PortHandle, buffer + received, mark.missing, &mark.late, nullptr))
        NoteFailure(link);
      comm::port::SetCommTimeouts(link.PortHandle, &link.PortTimeouts);
    }
    mark.ms = static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count());
    received += mark.late;
    Notes().Notify(mark);
  } else if (received > 0 && buffer[0] != kSync) {
    LinkNote mark{LinkNote::kNotFrame};
    mark.first = buffer[0];
    Notes().Notify(mark);
  }
  if (received > 0) Taps().Notify(Direction::Received, buffer, received);
}

void Pause(unsigned milliseconds) {
  // In steps short enough that a stop is heard at once. The clock keeps the whole to its length
  // however late each step wakes; the count of steps bounds it where Sleep returns at once (the fuzz
  // targets' serial operations).
  constexpr unsigned kStep = 10;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (unsigned slept = 0; slept < milliseconds && !stopping; slept += kStep) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return;
    ::Sleep(static_cast<DWORD>(std::min<long long>({left, kStep, milliseconds - slept})));
  }
}

void StopExchanges() { stopping = true; }

OpenResult OpenPort(TLinkState& link, const std::string& portName) {
  OpenResult result;
  link.LostError = 0;
  link.HeldBack = false;
  link.PortHandle = comm::port::OpenNamed(portName, GENERIC_ALL, 0, result.device);
  if (result.device.empty()) result.device = portName;
  if (link.PortHandle == INVALID_HANDLE_VALUE) {
    result.reason = comm::DescribeOpenFailure(result.device, ::GetLastError());
    return result;
  }
  result.opened = true;

  comm::port::GetCommTimeouts(link.PortHandle, &link.PortTimeouts);
  link.PortTimeouts.ReadIntervalTimeout = MAXDWORD;
  comm::port::SetCommTimeouts(link.PortHandle, &link.PortTimeouts);

  comm::port::GetCommState(link.PortHandle, &link.PortSettings);
  link.PortSettings.BaudRate = 9600;
  link.PortSettings.ByteSize = 8;
  link.PortSettings.Parity = EVENPARITY;
  link.PortSettings.StopBits = ONESTOPBIT;
  if (!comm::port::SetCommState(link.PortHandle, &link.PortSettings)) {
    result.reason = LineRefused(link.PortHandle, ::GetLastError());
    if (!result.reason.empty()) {
      ClosePort(link);
      result.opened = false;
      return result;
    }
  }
  if (const DWORD roundTrip = comm::port::RoundTripMs(link.PortHandle); roundTrip > 0) {
    LinkNote note{LinkNote::kRoundTrip};
    note.ms = roundTrip;
    Notes().Notify(note);
  }
  return result;
}

void ClosePort(TLinkState& link) {
  comm::port::CloseHandle(link.PortHandle);
  link.PortHandle = INVALID_HANDLE_VALUE;
  link.LostError = 0;  // the lost device went with its port: no port is open, as after a disconnect
}

}  // namespace devlink
