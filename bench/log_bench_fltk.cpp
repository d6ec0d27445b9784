// zanbrel-log-bench on FLTK: Xvfb (or any X server) draws; the heap is glibc's.
#include <malloc.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>

#include "log_bench.h"
#include "platform/forms/backend.h"
#include "platform/forms/fltk/fltk_backend.h"

// Xlib's headers define None, Status and the like as macros: they come last.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

bool ShowForm(TForm& form) {
  PlatformBackend().Show(form);
  Fl_Widget* widget = fltkforms::NativeOf(form);
  auto* window = widget != nullptr ? widget->as_window() : nullptr;
  if (window == nullptr) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!window->visible() && std::chrono::steady_clock::now() < until) Fl::wait(0.05);
  PumpFor(0.3);
  return window->visible() != 0;
}

void DrawNow() {
  Fl::flush();
  XSync(fl_display, False);  // the server has drawn it too
}

void PumpFor(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const double left = std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) return;
    Fl::wait(left);
  }
}

void HandleWaiting() { Fl::check(); }

void WaitEvent(double seconds) { Fl::wait(seconds); }

std::size_t HeapInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// COM1 is /dev/ttyS0 unless the environment maps it: only a mapped COM1 is polled.
bool DeviceOnCom1() { return getenv("ZANBREL_COM1") != nullptr; }
