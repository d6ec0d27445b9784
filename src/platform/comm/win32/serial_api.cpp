// The serial operations on Windows: a network port's handle goes to remote_port.h, any other to
// kernel32 as it is. See serial_api.h.
#include "serial_api.h"

#include "remote_port.h"

namespace comm::port {

namespace {

BOOL Remote(DWORD error) {
  SetLastError(error);
  return error == 0 ? TRUE : FALSE;
}

}  // namespace

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  if (remote::IsRemote(lpFileName)) {
    DWORD error = 0;
    const HANDLE handle = remote::Open(lpFileName, error);
    SetLastError(error);
    return handle;
  }
  return ::CreateFileA(lpFileName, dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                       dwFlagsAndAttributes, hTemplateFile);
}

BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  return remote::Owns(hFile) ? Remote(remote::GetTimeouts(hFile, lpCommTimeouts))
                             : ::GetCommTimeouts(hFile, lpCommTimeouts);
}

BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  return remote::Owns(hFile) ? Remote(remote::SetTimeouts(hFile, lpCommTimeouts))
                             : ::SetCommTimeouts(hFile, lpCommTimeouts);
}

BOOL GetCommState(HANDLE hFile, LPDCB lpDCB) {
  return remote::Owns(hFile) ? Remote(remote::GetState(hFile, lpDCB)) : ::GetCommState(hFile, lpDCB);
}

BOOL SetCommState(HANDLE hFile, LPDCB lpDCB) {
  return remote::Owns(hFile) ? Remote(remote::SetState(hFile, lpDCB)) : ::SetCommState(hFile, lpDCB);
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
  if (remote::Owns(hFile))
    return Remote(remote::Write(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten));
  return ::WriteFile(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped);
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
  if (remote::Owns(hFile))
    return Remote(remote::Read(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead));
  return ::ReadFile(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
}

BOOL CloseHandle(HANDLE hObject) {
  return remote::Owns(hObject) ? Remote(remote::Close(hObject)) : ::CloseHandle(hObject);
}

}  // namespace comm::port
