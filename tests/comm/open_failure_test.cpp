// Why a port would not open, in more words than the error code: who holds it (a folder standing for
// /proc, and a real second client), and which group to join.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <grp.h>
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
