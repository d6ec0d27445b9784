#include "x11_session.h"

// Before Xlib, whose None and Bool macros would rename gtest's own names.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <sys/wait.h>

#include <mutex>
#include <stdexcept>
#include <thread>

#include "child_process.h"
#include "platform/forms/backend.h"
#include "platform/forms/fltk/fltk_backend.h"
#include "platform/forms/fltk/widgets.h"

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

std::mutex snapshotLock;
TModalSnapshot snapshot;
std::atomic<bool> closeModal{false};  // a driver script has ended: no box may be left to hang the loop

// Every 10 ms, in whichever loop runs (a message box runs its own): what the modal window shows.
void TakeSnapshot(void*) {
  TModalSnapshot now;
  Fl_Window* modal = Fl::modal();
  if (modal != nullptr && closeModal) modal->hide();
  if (modal != nullptr && modal->shown()) {
    now.up = true;
    now.window = fl_xid(modal);
    now.caption = modal->label() != nullptr ? modal->label() : "";
    now.x = modal->x();
    now.y = modal->y();
    now.w = modal->w();
    now.h = modal->h();
    for (int i = 0; i < modal->children(); ++i) {
      Fl_Widget* child = modal->child(i);
      now.widgets.push_back({child->label() != nullptr ? child->label() : "", child->x(), child->y(),
                             child->w(), child->h(), dynamic_cast<fltkforms::ErrorMark*>(child) != nullptr});
    }
  }
  {
    std::lock_guard<std::mutex> hold(snapshotLock);
    snapshot = now;
  }
  Fl::repeat_timeout(0.01, TakeSnapshot);
}

void WatchModal() {
  static const bool started = [] {
    Fl::add_timeout(0.01, TakeSnapshot);
    return true;
  }();
  (void)started;
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  WatchModal();
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    Fl::wait(0.02);
  }
  return true;
}

bool Drive(const std::function<void()>& script, std::chrono::milliseconds limit) {
  std::atomic<bool> finished{false};
  std::thread driver([&] {
    script();
    closeModal = true;
    finished = true;
  });
  const bool inTime = PumpUntil([&] { return finished.load(); }, limit);
  if (!inTime) {
    // The script's own waits all have deadlines: let it end, then report the overrun.
    PumpUntil([&] { return finished.load(); }, 120s);
  }
  driver.join();
  closeModal = false;
  return inTime;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

ToolResult RunTool(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  ToolResult result;
  const auto deadline = Clock::now() + limit;
  try {
    ChildProcess tool(argv, {ChildProcess::Input::Empty, ChildProcess::Output::Pipe, true});
    result.out = tool.ReadToEnd(limit);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const std::optional<int> status = tool.WaitStatus(std::max(left, std::chrono::milliseconds(0)));
    if (status) result.status = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  } catch (const std::runtime_error&) {
    // not started: status -1, no output
  }
  return result;
}

unsigned long WindowOf(const TForm& form) {
  auto* window = static_cast<Fl_Window*>(fltkforms::NativeOf(form));
  return window != nullptr && window->shown() ? fl_xid(window) : 0;
}

bool MapWindow(const TForm& form) {
  return PumpUntil([&] {
    const Window id = WindowOf(form);
    if (id == 0) return false;
    XWindowAttributes attributes;
    return XGetWindowAttributes(fl_display, id, &attributes) != 0 && attributes.map_state == IsViewable;
  });
}

bool ShowAsTool(TForm& form) {
  Application->SetTitleFromProgram("/usr/bin/zanbrel");
  Application->SetBackend(&PlatformBackend());
  PlatformBackend().Show(form);
  return MapWindow(form);
}

void Click(unsigned long window, int x, int y, int button) {
  RunTool({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y),
           "click", std::to_string(button)});
}

void Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> argv{"xdotool", "key", "--delay", "30"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  RunTool(argv);
}

TPlace PlaceOf(const TControl& control) {
  TPlace place{control.Left(), control.Top(), control.Width(), control.Height()};
  for (const TWinControl* p = control.Parent(); p != nullptr && p->Parent() != nullptr; p = p->Parent()) {
    place.x += p->Left();
    place.y += p->Top();
  }
  return place;
}

std::vector<unsigned long> Pixels(unsigned long window, const TPlace& place) {
  Fl::flush();
  XSync(fl_display, False);
  XImage* image = XGetImage(fl_display, window, place.x, place.y, static_cast<unsigned>(place.w),
                            static_cast<unsigned>(place.h), AllPlanes, ZPixmap);
  std::vector<unsigned long> pixels;
  if (image == nullptr) return pixels;
  for (int y = 0; y < place.h; ++y)
    for (int x = 0; x < place.w; ++x) pixels.push_back(XGetPixel(image, x, y));
  XDestroyImage(image);
  return pixels;
}

int Ink(const std::vector<unsigned long>& pixels) {
  int ink = 0;
  for (unsigned long p : pixels) ink += (p & 0xFFFFFF) != 0xFFFFFF;
  return ink;
}

TModalSnapshot ModalSnapshot() {
  std::lock_guard<std::mutex> hold(snapshotLock);
  return snapshot;
}

void ExpectTopLevel(unsigned long window, int width, int height, const char* caption) {
  XWindowAttributes attributes;
  ASSERT_NE(XGetWindowAttributes(fl_display, window, &attributes), 0);
  EXPECT_EQ(attributes.width, width);
  EXPECT_EQ(attributes.height, height);
  // Centred on the desktop (no window manager here: the window is where it was put).
  EXPECT_EQ(attributes.x, (DisplayWidth(fl_display, 0) - width) / 2);
  EXPECT_EQ(attributes.y, (DisplayHeight(fl_display, 0) - height) / 2);

  char* name = nullptr;
  ASSERT_NE(XFetchName(fl_display, window, &name), 0);
  EXPECT_STREQ(name, caption);
  XFree(name);

  XClassHint hint{};
  ASSERT_NE(XGetClassHint(fl_display, window, &hint), 0);
  EXPECT_STREQ(hint.res_name, "zanbrel");
  XFree(hint.res_name);
  XFree(hint.res_class);

  XSizeHints sizes{};
  long supplied = 0;
  ASSERT_NE(XGetWMNormalHints(fl_display, window, &sizes, &supplied), 0);
  ASSERT_TRUE((sizes.flags & PMinSize) && (sizes.flags & PMaxSize));
  EXPECT_EQ(sizes.min_width, width);
  EXPECT_EQ(sizes.max_width, width);
  EXPECT_EQ(sizes.min_height, height);
  EXPECT_EQ(sizes.max_height, height);
}
