// The table of open handles and the calls on it. See port_kind.h.
#include <map>
#include <mutex>

#include "port_kind.h"
#include "port_names.h"

namespace comm::port {

namespace {

std::mutex tableLock;
std::map<HANDLE, PortKind*> owners;

PortKind* Owner(HANDLE handle) {
  std::lock_guard<std::mutex> guard(tableLock);
  const auto found = owners.find(handle);
  return found == owners.end() ? nullptr : found->second;
}

BOOL Result(DWORD error) {
  if (error == 0) return TRUE;
  SetLastError(error);
  return FALSE;
}

// The call of `handle`'s kind, or ERROR_INVALID_HANDLE when no kind owns it.
template <class Call>
BOOL OnOwner(HANDLE handle, Call call) {
  PortKind* kind = Owner(handle);
  return Result(kind == nullptr ? ERROR_INVALID_HANDLE : call(*kind));
}

}  // namespace

HANDLE OpenNamed(const std::string& name, DWORD access, DWORD share, std::string& device) {
  device = PortDevice(name);
  DWORD error = ERROR_INVALID_NAME;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (PortKind* kind : PortKinds()) {
    if (!kind->Claims(device)) continue;
    handle = kind->Open(device, access, share, error);
    if (handle != INVALID_HANDLE_VALUE) {
      std::lock_guard<std::mutex> guard(tableLock);
      if (owners.emplace(handle, kind).second) {
        SetLastError(ERROR_SUCCESS);
        return handle;
      }
      // A kind gave a handle another open port has: that open cannot be told apart, so it is undone.
      kind->Close(handle);
      handle = INVALID_HANDLE_VALUE;
      error = ERROR_INVALID_HANDLE;
    }
    break;
  }
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, SECURITY_ATTRIBUTES*,
                   DWORD dwCreationDisposition, DWORD, HANDLE) {
  if (lpFileName == nullptr || dwCreationDisposition != OPEN_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string device;
  return OpenNamed(lpFileName, dwDesiredAccess, dwShareMode, device);
}

BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  return OnOwner(hFile, [&](PortKind& kind) -> DWORD { return kind.GetTimeouts(hFile, lpCommTimeouts); });
}

BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  return OnOwner(hFile, [&](PortKind& kind) -> DWORD { return kind.SetTimeouts(hFile, lpCommTimeouts); });
}

BOOL GetCommState(HANDLE hFile, LPDCB lpDCB) {
  return OnOwner(hFile, [&](PortKind& kind) -> DWORD { return kind.GetState(hFile, lpDCB); });
}

BOOL SetCommState(HANDLE hFile, LPDCB lpDCB) {
  return OnOwner(hFile, [&](PortKind& kind) -> DWORD { return kind.SetState(hFile, lpDCB); });
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               OVERLAPPED*) {
  DWORD written = 0;
  const BOOL result = OnOwner(hFile, [&](PortKind& kind) -> DWORD {
    if (lpBuffer == nullptr && nNumberOfBytesToWrite != 0) return ERROR_INVALID_PARAMETER;
    return kind.Write(hFile, lpBuffer, nNumberOfBytesToWrite, &written);
  });
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = written;
  return result;
}

DWORD RoundTripMs(HANDLE handle) {
  PortKind* kind = Owner(handle);
  return kind == nullptr ? 0 : kind->RoundTripMs(handle);
}

void Pause(HANDLE handle, DWORD ms) {
  PortKind* kind = Owner(handle);
  if (kind == nullptr)
    ::Sleep(ms);
  else
    kind->Pause(handle, ms);
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              OVERLAPPED*) {
  DWORD got = 0;
  const BOOL result = OnOwner(hFile, [&](PortKind& kind) -> DWORD {
    if (lpBuffer == nullptr && nNumberOfBytesToRead != 0) return ERROR_INVALID_PARAMETER;
    return kind.Read(hFile, lpBuffer, nNumberOfBytesToRead, &got);
  });
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = got;
  return result;
}

BOOL CloseHandle(HANDLE hObject) {
  PortKind* kind = nullptr;
  {
    std::lock_guard<std::mutex> guard(tableLock);
    const auto found = owners.find(hObject);
    if (found != owners.end()) {
      kind = found->second;
      owners.erase(found);
    }
  }
  return Result(kind == nullptr ? ERROR_INVALID_HANDLE : kind->Close(hObject));
}

}  // namespace comm::port
