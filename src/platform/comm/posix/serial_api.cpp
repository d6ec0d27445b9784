// The Windows serial API's calls on POSIX systems: the last error of each thread, and the calls by the
// system's names passed on to the port table. See serial_api.h.
#include "serial_api.h"

#include "port_kind.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   SECURITY_ATTRIBUTES* lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  return comm::port::CreateFileA(lpFileName, dwDesiredAccess, dwShareMode, lpSecurityAttributes,
                                 dwCreationDisposition, dwFlagsAndAttributes, hTemplateFile);
}
BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  return comm::port::GetCommTimeouts(hFile, lpCommTimeouts);
}
BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  return comm::port::SetCommTimeouts(hFile, lpCommTimeouts);
}
BOOL GetCommState(HANDLE hFile, LPDCB lpDCB) { return comm::port::GetCommState(hFile, lpDCB); }
BOOL SetCommState(HANDLE hFile, LPDCB lpDCB) { return comm::port::SetCommState(hFile, lpDCB); }
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               OVERLAPPED* lpOverlapped) {
  return comm::port::WriteFile(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped);
}
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              OVERLAPPED* lpOverlapped) {
  return comm::port::ReadFile(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
}
BOOL CloseHandle(HANDLE hObject) { return comm::port::CloseHandle(hObject); }
