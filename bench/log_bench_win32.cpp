// zanbrel-log-bench on Win32 (zanbrel-log-bench.exe, run under Wine by bench/log-windows): the native
// EDIT control draws; the heap is every heap of the process, walked block by block.
#include <cstdlib>

#include "log_bench.h"
#include "platform/forms/backend.h"
#include "platform/forms/win32/win32_backend.h"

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

double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto ticks = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) * 1e-7;
}

bool DeviceOnCom1() { return std::getenv("ZANBREL_LOG_BENCH_COM1") != nullptr; }
