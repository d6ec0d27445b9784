#include "link/link.h"

#include <cstring>
#include <utility>

#include "port_lost.h"
#include "port_names.h"

namespace devlink {

namespace {
base::Listeners<Direction, const Byte*, std::size_t>& Taps() {
  static base::Listeners<Direction, const Byte*, std::size_t> taps;
  return taps;
}

// Keeps the first failure of a write or read that says the device is gone.
void NoteFailure(TLinkState& link) {
  const DWORD error = GetLastError();
  if (link.LostError == 0 && comm::PortLost(error)) link.LostError = error;
}
}  // namespace

base::Subscription TapLine(LineTap tap) { return Taps().Subscribe(std::move(tap)); }

void SendFrame(TLinkState& link, const StoredFrame& frame) {
  const Byte n = frame.Length();
  std::memcpy(link.ExchangeBuffer, frame.bytes, static_cast<std::size_t>(n) + 1);
  // Nothing more goes to a port whose device is gone: the rest of a connect or a decode runs through
  // at once, and the window disconnects after it.
  if (PortLost(link)) return;
  DWORD written = 0;
  if (!WriteFile(link.PortHandle, link.ExchangeBuffer + 1, link.ExchangeBuffer[0], &written, nullptr))
    NoteFailure(link);
  if (written > 0) Taps().Notify(Direction::Sent, link.ExchangeBuffer + 1, written);
}

void ClearBuffer(TLinkState& link) { std::memset(link.ExchangeBuffer, 0, sizeof link.ExchangeBuffer); }

void Receive(TLinkState& link) {
  if (PortLost(link)) return;
  Sleep(kReceivePauseMs);
  DWORD received = 0;
  if (!ReadFile(link.PortHandle, link.ExchangeBuffer, kReceiveMaxBytes, &received, nullptr))
    NoteFailure(link);
  if (received > 0) Taps().Notify(Direction::Received, link.ExchangeBuffer, received);
}

OpenResult OpenPort(TLinkState& link, const std::string& portName) {
  OpenResult result;
  link.LostError = 0;
  result.device = comm::PortDevice(portName);
  if (result.device.empty()) result.device = portName;

  link.PortHandle = CreateFileA(portName.c_str(), GENERIC_ALL, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (link.PortHandle == INVALID_HANDLE_VALUE) {
    result.reason = comm::DescribeOpenFailure(result.device, GetLastError());
    return result;
  }
  result.opened = true;

  GetCommTimeouts(link.PortHandle, &link.PortTimeouts);
  link.PortTimeouts.ReadIntervalTimeout = MAXDWORD;
  SetCommTimeouts(link.PortHandle, &link.PortTimeouts);

  GetCommState(link.PortHandle, &link.PortSettings);
  link.PortSettings.BaudRate = 9600;
  link.PortSettings.ByteSize = 8;
  link.PortSettings.Parity = EVENPARITY;
  link.PortSettings.StopBits = ONESTOPBIT;
  SetCommState(link.PortHandle, &link.PortSettings);
  return result;
}

void ClosePort(TLinkState& link) {
  CloseHandle(link.PortHandle);
  link.PortHandle = INVALID_HANDLE_VALUE;
}

}  // namespace devlink
