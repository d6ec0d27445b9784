// Why a port would not open, in more words than the error code: who holds it (a folder standing for
// /proc, and a real second client), and which group to join.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "port_holders.h"
#include "pty_pair.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kBrltty =
    "takes USB serial adapters for braille displays as they appear; stop it with sudo systemctl stop brltty "
    "and keep it off with sudo systemctl mask brltty (or remove the brltty package)";
constexpr const char* kModemManager =
    "probes serial devices as modems as they appear; stop it with sudo systemctl stop ModemManager, or have "
    "it leave the adapter alone with a udev rule setting ENV{ID_MM_DEVICE_IGNORE}=\"1\"";

// A folder standing for /proc: processes by id, each its program's name and its open files as links.
class ProcFolder {
 public:
  ProcFolder() : path_(testing::TempDir() + "/zanbrel-proc-" + std::to_string(getpid())) {
    fs::remove_all(path_);
    fs::create_directories(path_ + "/self");  // not a process: no digits
  }
  ~ProcFolder() { fs::remove_all(path_); }
  const std::string& Path() const { return path_; }
  void Process(int pid, const std::string& program, const std::vector<std::string>& open = {}) {
    const std::string folder = path_ + "/" + std::to_string(pid);
    fs::create_directories(folder + "/fd");
    std::ofstream(folder + "/comm") << program << '\n';
    int fd = 0;
    for (const std::string& file : open) fs::create_symlink(file, folder + "/fd/" + std::to_string(fd++));
  }

 private:
  std::string path_;
};

TEST(InUse, NamesTheProgramsThatHoldTheDeviceAndHowToStopTheServicesThatTakeAdapters) {
  PtyPair port, other;
  struct Case {
    const char* what;
    std::vector<std::tuple<int, std::string, std::vector<std::string>>> processes;
    std::string reason;
  };
  const std::string held = "in use by another program: ";
  const Case cases[] = {
      {"nobody seen",
       {{1, "systemd", {}}, {300, "minicom", {other.SlavePath()}}},
       "in use by another program"},
      {"two holders, one through another name",
       {{4242, "minicom", {"/dev/null", port.SlavePath()}},
        {77, "screen", {other.SlavePath(), port.SlavePath()}}},
       held + "screen (pid 77), minicom (pid 4242)"},
      {"brltty holds it",
       {{812, "brltty", {port.SlavePath()}}},
       held + "brltty (pid 812); brltty " + kBrltty},
      {"brltty and ModemManager run, their files not told",
       {{640, "ModemManager", {}}, {812, "brltty", {}}, {900, "cat", {port.SlavePath()}}},
       held + "cat (pid 900); brltty (pid 812) runs, and " + kBrltty + "; ModemManager (pid 640) runs, and " +
           kModemManager},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProcFolder proc;
    for (const auto& [pid, program, open] : c.processes) proc.Process(pid, program, open);
    EXPECT_EQ(comm::InUseReason(port.SlavePath(), proc.Path()), c.reason);
  }
  EXPECT_EQ(comm::InUseReason("/nonexistent/zanbrel-port", "/nonexistent/proc"), "in use by another program");
}

// A process that holds a terminal of a devpts of its own (as a container or a chroot mounts one) with
// the same number as the test's: a child in a mount namespace of its own, its devpts in `folder`. It
// says on `ready` either "y" once it holds the terminal, or why it could not; it holds it until `hold`
// is closed.
[[noreturn]] void HoldTheSameNumberElsewhere(int number, const std::string& folder, int ready, int hold) {
  auto say = [ready](const std::string& text) {
    if (write(ready, text.data(), text.size()) < 0) _exit(1);
  };
  if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    say(std::string("no mount namespace of its own: ") + std::strerror(errno));
    _exit(0);
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("devpts", folder.c_str(), "devpts", 0, "newinstance,ptmxmode=0666") != 0) {
    say(std::string("no devpts of its own: ") + std::strerror(errno));
    _exit(0);
  }
  // The instance numbers its terminals from 0: take them until the one with the test's number.
  for (int taken = 0; taken <= number; ++taken) {
    const int master = open((folder + "/ptmx").c_str(), O_RDWR | O_NOCTTY);
    unsigned int index = 0;
    if (master < 0 || ioctl(master, TIOCGPTN, &index) != 0 || unlockpt(master) != 0) break;
    if (static_cast<int>(index) != number) continue;
    if (open((folder + "/" + std::to_string(number)).c_str(), O_RDWR | O_NOCTTY) < 0) break;
    say("y");
    char byte;
    while (read(hold, &byte, 1) > 0) {
    }
    _exit(0);
  }
  say("no terminal " + std::to_string(number) + " in its devpts");
  _exit(0);
}

// The holder scan tells the terminal itself, not only its numbers: a process holding terminal N of
// another devpts does not hold this one, though the numbers are the same; the scan still finds it
// holding its own, as the test reaches it through the process's root.
TEST(InUse, ATerminalOfAnotherDevptsWithTheSameNumberIsNotTheOneHeld) {
  PtyPair port;
  struct stat node {};
  ASSERT_EQ(stat(port.SlavePath().c_str(), &node), 0);
  const int number = std::stoi(port.SlavePath().substr(port.SlavePath().rfind('/') + 1));
  std::string folder = testing::TempDir() + "/zanbrel-devpts-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  int ready[2], hold[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(hold), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // It keeps none of the test's files: the test's own terminal among them.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != ready[1] && fd != hold[0]) close(fd);
    HoldTheSameNumberElsewhere(number, folder, ready[1], hold[0]);
  }
  close(ready[1]);
  close(hold[0]);
  std::string said(200, '\0');
  const ssize_t got = read(ready[0], said.data(), said.size());
  said.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  close(ready[0]);
  auto end = [&] {
    close(hold[1]);
    waitpid(child, nullptr, 0);
    fs::remove(folder);
  };
  if (said != "y") {
    end();
    GTEST_SKIP() << "a devpts of its own cannot be made here (" << said << ")";
  }

  // The child's terminal has the very numbers of the test's.
  bool sameNumbers = false;
  const std::string fds = "/proc/" + std::to_string(child) + "/fd";
  for (const auto& entry : fs::directory_iterator(fds)) {
    struct stat target {};
    if (stat(entry.path().c_str(), &target) == 0 && S_ISCHR(target.st_mode) && target.st_rdev == node.st_rdev)
      sameNumbers = true;
  }
  EXPECT_TRUE(sameNumbers);
  for (const comm::Holder& holder : comm::HoldersOf(port.SlavePath(), "/proc")) EXPECT_NE(holder.pid, child);
  EXPECT_EQ(comm::InUseReason(port.SlavePath(), "/proc").find("(pid " + std::to_string(child) + ")"),
            std::string::npos);
  const std::string itsOwn =
      "/proc/" + std::to_string(child) + "/root" + folder + "/" + std::to_string(number);
  bool foundThere = false;
  for (const comm::Holder& holder : comm::HoldersOf(itsOwn, "/proc")) foundThere |= holder.pid == child;
  EXPECT_TRUE(foundThere) << itsOwn;
  end();
}

// The device's group by its name, and the way to join it; a device root keeps to itself needs a rule.
TEST(PermissionDenied, NamesTheDevicesGroupAndHowToJoinIt) {
  PtyPair port;
  const group* dialout = getgrnam("dialout");
  if (geteuid() != 0 || dialout == nullptr) GTEST_SKIP() << "giving a device to dialout needs root";
  ASSERT_EQ(chown(port.SlavePath().c_str(), static_cast<uid_t>(-1), dialout->gr_gid), 0);
  EXPECT_EQ(
      comm::PermissionReason(port.SlavePath()),
      "permission denied: the device's group is dialout; join it (on Debian: sudo adduser $USER dialout), "
      "then log in again");
  ASSERT_EQ(chown(port.SlavePath().c_str(), static_cast<uid_t>(-1), 0), 0);
  EXPECT_EQ(
      comm::PermissionReason(port.SlavePath()),
      "permission denied: the device is root's alone; a udev rule has to give it to a group such as dialout");
  EXPECT_EQ(comm::PermissionReason("/nonexistent/zanbrel-port"), "permission denied");
}

}  // namespace
