// Helpers for tests of the FLTK backend on a real X server (DISPLAY is set by with-xvfb.sh).
//
// The test's thread runs FLTK's event loop; a driver thread plays the user with xdotool (real
// pointer and key events through the X server, XTest) and reads the clipboard with xclip. The
// driver never touches a widget: it sees the program through atomics that handlers set and through
// a snapshot of the modal window that the event loop refreshes. Every wait has a deadline.
//
//   PumpUntil     run the event loop until a condition holds or the deadline passes
//   Drive         run a driver script on its own thread while this thread runs the event loop
//   WaitFor       on the driver thread: wait until a condition holds or the deadline passes
//   RunTool       run a program to its end (killed at the deadline): its status and standard output
//   Click, Keys   xdotool: a left click at a point of an X window, keys to the focused window
//   WindowOf      the X window of a shown form; MapWindow waits until it is viewable
//   ShowAsTool    shows a form as the tool's window (its title, the platform's backend), then MapWindow
//   PlaceOf       a control's rectangle in its window's coordinates (from its bounds and parents)
//   Pixels, Ink   a window's pixels in a rectangle, once everything due is drawn; how many of them are
//                 not the window colour (white): the ink drawn there
//   ModalSnapshot the modal window as the event loop last saw it
//   ExpectTopLevel  a shown form's X window: its size, centred on the screen, its name, the class
//                   "zanbrel", and a fixed size (the window manager's size range is that one size)
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));
bool Drive(const std::function<void()>& script, std::chrono::milliseconds limit = std::chrono::seconds(60));
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::seconds(20));

struct ToolResult {
  int status = -1;  // exit status, or -1 when it did not end by itself
  std::string out;
};
ToolResult RunTool(const std::vector<std::string>& argv,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));

unsigned long WindowOf(const TForm& form);
bool MapWindow(const TForm& form);
bool ShowAsTool(TForm& form);
void Click(unsigned long window, int x, int y, int button = 1);
void Keys(const std::vector<std::string>& keys);

struct TPlace {
  int x, y, w, h;
  int cx() const { return x + w / 2; }
  int cy() const { return y + h / 2; }
};
TPlace PlaceOf(const TControl& control);

std::vector<unsigned long> Pixels(unsigned long window, const TPlace& place);
int Ink(const std::vector<unsigned long>& pixels);

void ExpectTopLevel(unsigned long window, int width, int height, const char* caption);

struct TModalWidget {
  std::string label;
  int x, y, w, h;
  bool icon;  // the error icon
};
struct TModalSnapshot {
  bool up = false;
  unsigned long window = 0;
  std::string caption;
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<TModalWidget> widgets;
};
TModalSnapshot ModalSnapshot();
