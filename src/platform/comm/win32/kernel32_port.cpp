// The system's serial API as a port kind. See kernel32_port.h.
#include "kernel32_port.h"

#include "port_lost.h"

namespace comm {

namespace {
// 0 when the system's call succeeded, else the reason it gave.
DWORD Outcome(BOOL succeeded) { return succeeded ? 0 : ::GetLastError(); }

// A read or write aborted by a line error (port_lost.h): the error is cleared, and the call counts as
// done with what it moved, so the answer is a damaged one and not a device gone.
DWORD AfterLineError(HANDLE handle, BOOL succeeded) {
  const DWORD error = Outcome(succeeded);
  if (error != ERROR_OPERATION_ABORTED) return error;
  DWORD lineErrors = 0;
  COMSTAT status{};
  if (!::ClearCommError(handle, &lineErrors, &status)) return error;
  return AbortedByLine(error, lineErrors) ? 0 : error;
}
}  // namespace

bool Kernel32Port::Claims(const std::string&) const { return true; }

HANDLE Kernel32Port::Open(const std::string& device, DWORD access, DWORD share, DWORD& error) {
  const HANDLE handle = ::CreateFileA(device.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  error = handle == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
  return handle;
}

DWORD Kernel32Port::GetTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) {
  return Outcome(::GetCommTimeouts(handle, timeouts));
}

DWORD Kernel32Port::SetTimeouts(HANDLE handle, const COMMTIMEOUTS* timeouts) {
  COMMTIMEOUTS copy{};
  if (timeouts != nullptr) copy = *timeouts;
  return Outcome(::SetCommTimeouts(handle, timeouts != nullptr ? &copy : nullptr));
}

DWORD Kernel32Port::GetState(HANDLE handle, DCB* dcb) { return Outcome(::GetCommState(handle, dcb)); }

DWORD Kernel32Port::SetState(HANDLE handle, const DCB* dcb) {
  DCB copy{};
  if (dcb != nullptr) copy = *dcb;
  return Outcome(::SetCommState(handle, dcb != nullptr ? &copy : nullptr));
}

DWORD Kernel32Port::Write(HANDLE handle, const void* bytes, DWORD count, DWORD* written) {
  return AfterLineError(handle, ::WriteFile(handle, bytes, count, written, nullptr));
}

DWORD Kernel32Port::Read(HANDLE handle, void* bytes, DWORD count, DWORD* got) {
  return AfterLineError(handle, ::ReadFile(handle, bytes, count, got, nullptr));
}

DWORD Kernel32Port::Close(HANDLE handle) { return Outcome(::CloseHandle(handle)); }

}  // namespace comm
