// zanbrel-fltk-floor: what a window of the tool's toolkit costs to keep a 200 ms poll going when the
// poll itself does nothing but its 65 ms pause. A small FLTK window (a few buttons, as the tool has)
// with one timer; each tick re-arms the timer, then sleeps 65 ms. No port, no decoding, no drawing.
//
//   zanbrel-fltk-floor
//
// Runs until it is killed; bench/run reads its CPU time from /proc while the tool polls beside it,
// so that both are measured in the same seconds of the same machine.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <time.h>

namespace {

void Tick(void*) {
  Fl::repeat_timeout(0.2, Tick);
  timespec pause{0, 65'000'000};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

}  // namespace

int main() {
  Fl_Window window(300, 120, "fltk floor");
  for (int i = 0; i < 4; ++i) new Fl_Button(10 + 70 * i, 10, 60, 25, "button");
  window.end();
  window.show();
  Fl::add_timeout(0.2, Tick);
  return Fl::run();
}
