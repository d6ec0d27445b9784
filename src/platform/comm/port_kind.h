// The kinds of port behind the serial operations, and the one table of open handles.
//
// A kind of port (a local terminal, the system's own serial API, a network serial port) is one class
// of PortKind and one row of PortKinds(), the platform's list in the order the kinds are asked. To
// open a name, the table resolves it once (comm::PortDevice), gives the result to the first kind that
// claims it, and records which kind owns the handle that kind gave; every later call on the handle
// goes to that kind and to no other, and no call asks again what kind a handle is. After CloseHandle
// the handle is no kind's: every call on it fails with ERROR_INVALID_HANDLE and touches nothing, as
// does a call on a handle no kind ever gave.
//
// The calls (comm::port) have the names, arguments and results of the system's serial API of kernel32;
// the link calls them by these qualified names on every platform. Each failed call leaves its reason
// for GetLastError. The counts a write or read gives are 0 when the call is refused.
//
//   PortKind      the operations of one kind; each returns 0 or the reason, an error code of
//                 GetLastError's kind, and is only ever given handles it opened and has not closed
//   PortKinds     the platform's kinds, in the order they are asked to claim a name
//   OpenNamed     opens a port by name, and says what the name stood for (the device, the network
//                 port, "" for a name that stands for none): the open and the messages take it from here
//   CreateFileA, GetCommTimeouts, SetCommTimeouts, GetCommState, SetCommState, WriteFile, ReadFile,
//   CloseHandle   as the system's, on the table
//   RoundTripMs   the time a request takes to reach the device and its answer to come back, beyond
//                 the line's own: a network port's round trip, 0 for a local port and for no port
//   Pause         blocks the calling thread for a number of milliseconds, as Sleep does; a network port
//                 takes what arrives meanwhile, so it knows when each answer came
#pragma once

#include <string>
#include <vector>

#include "serial_api.h"

namespace comm {

class PortKind {
 public:
  virtual ~PortKind() = default;
  // Whether this kind opens `device` (a name as PortDevice gives it; "" for a name that stands for
  // none, which a kind may claim to refuse it in its own words).
  virtual bool Claims(const std::string& device) const = 0;
  // A handle no open port of any kind has, or INVALID_HANDLE_VALUE with the reason in `error`.
  virtual HANDLE Open(const std::string& device, DWORD access, DWORD share, DWORD& error) = 0;
  virtual DWORD GetTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) = 0;
  virtual DWORD SetTimeouts(HANDLE handle, const COMMTIMEOUTS* timeouts) = 0;
  virtual DWORD GetState(HANDLE handle, DCB* dcb) = 0;
  virtual DWORD SetState(HANDLE handle, const DCB* dcb) = 0;
  // `written` and `got` are never null here; they start at 0.
  virtual DWORD Write(HANDLE handle, const void* bytes, DWORD count, DWORD* written) = 0;
  virtual DWORD Read(HANDLE handle, void* bytes, DWORD count, DWORD* got) = 0;
  virtual DWORD Close(HANDLE handle) = 0;
  // Beyond the line's own time: 0 for a port on this machine.
  virtual DWORD RoundTripMs(HANDLE) { return 0; }
  virtual void Pause(HANDLE, DWORD ms) { ::Sleep(ms); }
};

const std::vector<PortKind*>& PortKinds();

}  // namespace comm

namespace comm::port {

HANDLE OpenNamed(const std::string& name, DWORD access, DWORD share, std::string& device);

// Each with the type of the system's call of its name (posix/serial_api.h gives those on POSIX systems).
decltype(::CreateFileA) CreateFileA;
decltype(::GetCommTimeouts) GetCommTimeouts;
decltype(::SetCommTimeouts) SetCommTimeouts;
decltype(::GetCommState) GetCommState;
decltype(::SetCommState) SetCommState;
decltype(::WriteFile) WriteFile;
decltype(::ReadFile) ReadFile;
decltype(::CloseHandle) CloseHandle;
DWORD RoundTripMs(HANDLE handle);
void Pause(HANDLE handle, DWORD ms);

}  // namespace comm::port
