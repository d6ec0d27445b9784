// zanbrel-log-bench's seam to the platform: the event loop, drawing, the heap and the CPU clock.
// log_bench.cpp is the same on every platform; log_bench_fltk.cpp and log_bench_win32.cpp each give
// these for their backend.
//
//   ShowForm          realise and show a form, and wait until it is on the screen and drawn
//   DrawNow           draw what is due now, to its end (the display server's part included)
//   PumpFor           run the event loop for that long (timers tick, events are handled)
//   HandleWaiting     run the event loop for what is waiting now (a paint that is due), never waiting
//   WaitEvent         run the event loop until it has handled something, at most that long
//   HeapInUse         bytes the process holds on its heap now
//   ProcessCpuSeconds the CPU time of the whole process so far
//   ThreadCpuSeconds  the CPU time of the calling thread (the window's) so far, to the microsecond
//   DeviceOnCom1      whether COM1 leads to a device here (never a port of the machine's own)
#pragma once

#include <cstddef>

class TForm;

bool ShowForm(TForm& form);
void DrawNow();
void PumpFor(double seconds);
void HandleWaiting();
void WaitEvent(double seconds);
std::size_t HeapInUse();
double ProcessCpuSeconds();
double ThreadCpuSeconds();
bool DeviceOnCom1();
