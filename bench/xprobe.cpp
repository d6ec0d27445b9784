// zanbrel-xprobe: X11 measurements for the benchmarks, against the display in $DISPLAY.
//
//   zanbrel-xprobe startup [--settle MS] [--timeout MS] -- PROGRAM ARGS...
//       Starts the program and waits for its first top-level window to be mapped. Prints
//         map_ms MS     from just before the program was started to the MapNotify of that window
//         cpu_ms MS     the CPU time the program had used by then (less sensitive to a busy machine)
//         hwm_kb KB     the process's peak resident memory (VmHWM), read MS (default 500) after the map
//         rss_kb KB     its resident memory at that moment
//       then ends the program (SIGTERM, SIGKILL after two seconds). Meant for a display of its own:
//       the first window that any client maps counts.
//   zanbrel-xprobe click [--timeout MS] NAME X Y
//       Waits until a mapped top-level window whose title contains NAME exists, then clicks button 1
//       at X, Y within it. Prints "press REALTIME": the wall-clock time of the press in seconds, on
//       the clock strace -ttt stamps with, then "press_monotonic SECONDS": the same moment on
//       CLOCK_MONOTONIC, the clock perf stamps with when recorded with -k CLOCK_MONOTONIC.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long StatusKb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = -1;
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0 && line[std::strlen(field)] == ':') {
      value = std::strtol(line.c_str() + std::strlen(field) + 1, nullptr, 10);
      break;
    }
  }
  return value;
}

// Nanoseconds the process has spent on a CPU so far, all its threads.
long long CpuNs(pid_t pid) {
  long long sum = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
  if (DIR* dir = opendir(tasks.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream stat(tasks + entry->d_name + "/schedstat");
      long long ns = 0;
      if (stat >> ns) sum += ns;
    }
    closedir(dir);
  }
  return sum;
}

void End(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Waits for an X event up to the deadline (monotonic seconds); false when the time ran out.
bool NextEvent(Display* display, XEvent& event, double deadline) {
  while (XPending(display) == 0) {
    const double left = deadline - Seconds(CLOCK_MONOTONIC);
    if (left <= 0) return false;
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(display), &fds);
    timeval tv{static_cast<time_t>(left), static_cast<suseconds_t>((left - static_cast<long>(left)) * 1e6)};
    select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &tv);
  }
  XNextEvent(display, &event);
  return true;
}

int Startup(Display* display, int settleMs, int timeoutMs, char** program) {
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  // The program's own output would mix with the figures: it goes to /dev/null.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const double start = Seconds(CLOCK_MONOTONIC);
  const int spawned = posix_spawnp(&pid, program[0], &actions, nullptr, program, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "zanbrel-xprobe: cannot start %s\n", program[0]);
    return 2;
  }
  const double deadline = start + timeoutMs / 1000.0;
  double mapped = -1;
  long long cpuAtMap = 0;
  XEvent event;
  while (mapped < 0 && NextEvent(display, event, deadline)) {
    if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
      mapped = Seconds(CLOCK_MONOTONIC);
      cpuAtMap = CpuNs(pid);
    }
  }
  if (mapped < 0) {
    std::fprintf(stderr, "zanbrel-xprobe: %s mapped no window within %d ms\n", program[0], timeoutMs);
    End(pid);
    return 1;
  }
  usleep(static_cast<useconds_t>(settleMs) * 1000);
  const long hwm = StatusKb(pid, "VmHWM");
  const long rss = StatusKb(pid, "VmRSS");
  End(pid);
  std::printf("map_ms %.3f\ncpu_ms %.3f\nhwm_kb %ld\nrss_kb %ld\n", (mapped - start) * 1000, cpuAtMap / 1e6,
              hwm, rss);
  return 0;
}

Window FindWindow(Display* display, const char* name) {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
      continue;
    char* title = nullptr;
    if (XFetchName(display, children[i], &title) != 0 && title != nullptr) {
      if (std::strstr(title, name) != nullptr) found = children[i];
      XFree(title);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

int Click(Display* display, int timeoutMs, const char* name, int x, int y) {
  const double deadline = Seconds(CLOCK_MONOTONIC) + timeoutMs / 1000.0;
  Window window = 0;
  while ((window = FindWindow(display, name)) == 0) {
    if (Seconds(CLOCK_MONOTONIC) > deadline) {
      std::fprintf(stderr, "zanbrel-xprobe: no window titled '%s' within %d ms\n", name, timeoutMs);
      return 1;
    }
    usleep(10000);
  }
  Window child = 0;
  int rootX = 0, rootY = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);

  XEvent event{};
  event.xbutton.display = display;
  event.xbutton.window = window;
  event.xbutton.root = DefaultRootWindow(display);
  event.xbutton.subwindow = None;
  event.xbutton.time = CurrentTime;
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.x_root = rootX;
  event.xbutton.y_root = rootY;
  event.xbutton.same_screen = True;
  event.xbutton.button = Button1;

  XEvent motion = event;
  motion.type = MotionNotify;
  motion.xmotion.state = 0;
  motion.xmotion.is_hint = NotifyNormal;
  XSendEvent(display, window, True, PointerMotionMask, &motion);
  XSync(display, False);
  usleep(50000);

  const double press = Seconds(CLOCK_REALTIME);
  const double pressMonotonic = Seconds(CLOCK_MONOTONIC);
  event.type = ButtonPress;
  event.xbutton.state = 0;
  XSendEvent(display, window, True, ButtonPressMask, &event);
  event.type = ButtonRelease;
  event.xbutton.state = Button1Mask;
  XSendEvent(display, window, True, ButtonReleaseMask, &event);
  XSync(display, False);
  std::printf("press %.6f\npress_monotonic %.6f\n", press, pressMonotonic);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: zanbrel-xprobe startup [--settle MS] [--timeout MS] -- PROGRAM ARGS...\n"
               "       zanbrel-xprobe click [--timeout MS] NAME X Y\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  int settleMs = 500, timeoutMs = 10000;
  int i = 2;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc) {
      settleMs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
      timeoutMs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    } else {
      break;
    }
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "zanbrel-xprobe: cannot open the display\n");
    return 2;
  }
  int result = 2;
  if (mode == "startup" && i < argc) {
    result = Startup(display, settleMs, timeoutMs, argv + i);
  } else if (mode == "click" && i + 3 == argc) {
    result = Click(display, timeoutMs, argv[i], std::atoi(argv[i + 1]), std::atoi(argv[i + 2]));
  } else {
    result = Usage();
  }
  XCloseDisplay(display);
  return result;
}
