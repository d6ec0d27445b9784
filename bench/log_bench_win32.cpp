// zanbrel-log-bench on Win32 (zanbrel-log-bench.exe, run under Wine by bench/log-windows): the backend's
// log window draws with GDI; the heap is every heap of the process, walked block by block.
#include <cstdlib>
#include <string>

#include "log_bench.h"
#include "platform/forms/backend.h"
#include "platform/forms/win32/win32_backend.h"
#include "platform/text/utf16.h"

namespace {

void DispatchWaiting() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

HWND formWindow = nullptr;

}  // namespace

bool ShowForm(TForm& form) {
  PlatformBackend().Show(form);
  formWindow = win32forms::NativeOf(form);
  if (formWindow == nullptr) return false;
  PumpFor(0.5);
  return IsWindowVisible(formWindow) != 0;
}

void DrawNow() {
  DispatchWaiting();
  RedrawWindow(formWindow, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  GdiFlush();
}

void PumpFor(double seconds) {
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  for (ULONGLONG now = GetTickCount64(); now < until; now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
    DispatchWaiting();
  }
}

void HandleWaiting() { DispatchWaiting(); }

void WaitEvent(double seconds) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(seconds * 1000), QS_ALLINPUT);
  DispatchWaiting();
}

std::size_t HeapInUse() {
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  std::size_t bytes = 0;
  for (DWORD i = 0; i < count && i < 64; ++i) {
    PROCESS_HEAP_ENTRY entry{};
    HeapLock(heaps[i]);
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return bytes;
}

namespace {

// Under Wine GetProcessTimes and GetThreadTimes count in scheduler ticks (10 ms), so most polls and
// lines take no time by them. The process is a Linux process there, and /proc, which Wine shows on
// the drive Z:, has each thread's CPU time in nanoseconds (the first field of its schedstat).
// bench/log-windows gives the process id (ZANBREL_LOG_BENCH_PID).
bool SchedstatSeconds(HANDLE file, double& seconds) {
  char text[128] = "";
  DWORD read = 0;
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0 ||
      !ReadFile(file, text, sizeof text - 1, &read, nullptr) || read == 0)
    return false;
  seconds = static_cast<double>(std::strtoull(text, nullptr, 10)) * 1e-9;
  return true;
}

HANDLE OpenToRead(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool LinuxCpuSeconds(double& seconds) {
  static const char* const pid = std::getenv("ZANBREL_LOG_BENCH_PID");
  if (pid == nullptr) return false;
  const std::wstring tasks = L"Z:\\proc\\" + text::Utf8ToUtf16(pid) + L"\\task\\";
  WIN32_FIND_DATAW found;
  HANDLE threads = FindFirstFileW((tasks + L"*").c_str(), &found);
  if (threads == INVALID_HANDLE_VALUE) return false;
  seconds = 0;
  bool any = false;
  do {
    if (found.cFileName[0] < L'0' || found.cFileName[0] > L'9') continue;
    HANDLE file = OpenToRead(tasks + found.cFileName + L"\\schedstat");
    if (file == INVALID_HANDLE_VALUE) continue;
    double thread = 0;
    if (SchedstatSeconds(file, thread)) {
      seconds += thread;
      any = true;
    }
    CloseHandle(file);
  } while (FindNextFileW(threads, &found));
  FindClose(threads);
  return any;
}

double Seconds(const FILETIME& kernel, const FILETIME& user) {
  const auto ticks = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) * 1e-7;
}

}  // namespace

double ProcessCpuSeconds() {
  double seconds = 0;
  if (LinuxCpuSeconds(seconds)) return seconds;
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  return Seconds(kernel, user);
}

// The calling thread's own schedstat, kept open and read again from its start.
double ThreadCpuSeconds() {
  static const HANDLE self = OpenToRead(L"Z:\\proc\\thread-self\\schedstat");
  double seconds = 0;
  if (self != INVALID_HANDLE_VALUE && SchedstatSeconds(self, seconds)) return seconds;
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  return Seconds(kernel, user);
}

bool DeviceOnCom1() { return std::getenv("ZANBREL_LOG_BENCH_COM1") != nullptr; }
