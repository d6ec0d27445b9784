// Who holds a port and who may open it, from /proc and the device's own node; nothing is opened but
// /proc's small files.
#include "port_holders.h"

#include <dirent.h>
#include <grp.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace comm {
namespace {

// The process ids in a folder standing for /proc: its entries named by digits alone.
std::vector<int> Processes(const std::string& proc) {
  std::vector<int> pids;
  DIR* dir = opendir(proc.c_str());
  if (dir == nullptr) return pids;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      pids.push_back(std::stoi(name));
  }
  closedir(dir);
  std::sort(pids.begin(), pids.end());
  return pids;
}

std::string ProgramOf(const std::string& proc, int pid) {
  std::ifstream file(proc + "/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(file, name);
  return name;
}

// A terminal as the kernel tells it apart: its device numbers, and for a pseudo-terminal also the devpts
// instance it lives in. A container or a chroot mounts a devpts of its own, whose terminal 3 is not the
// machine's terminal 3 though both have the numbers 136:3; other devices' numbers name one device
// whichever node (a link, a chroot's own /dev) leads to it.
struct Terminal {
  dev_t device;
  bool pseudo;
  dev_t instance;
  bool Is(const struct stat& file) const {
    return S_ISCHR(file.st_mode) && file.st_rdev == device && (!pseudo || file.st_dev == instance);
  }
};

bool Holds(const std::string& proc, int pid, const Terminal& terminal) {
  const std::string fds = proc + "/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());  // fails for another user's process: its files are not told
  if (dir == nullptr) return false;
  bool holds = false;
  while (const dirent* entry = readdir(dir)) {
    struct stat target {};
    if (entry->d_name[0] != '.' && stat((fds + "/" + entry->d_name).c_str(), &target) == 0 &&
        terminal.Is(target))
      holds = true;
  }
  closedir(dir);
  return holds;
}

std::string Named(const std::vector<Holder>& holders) {
  std::string text;
  for (const Holder& holder : holders)
    text += (text.empty() ? "" : ", ") + holder.program + " (pid " + std::to_string(holder.pid) + ")";
  return text;
}

// The services that take serial adapters as they appear, and how to keep each off them.
struct Taker {
  const char* program;
  const char* what;
};
constexpr Taker kTakers[] = {
    {"brltty",
     "takes USB serial adapters for braille displays as they appear; stop it with sudo systemctl stop "
     "brltty and keep it off with sudo systemctl mask brltty (or remove the brltty package)"},
    {"ModemManager",
     "probes serial devices as modems as they appear; stop it with sudo systemctl stop ModemManager, or "
     "have it leave the adapter alone with a udev rule setting ENV{ID_MM_DEVICE_IGNORE}=\"1\""},
};

}  // namespace

std::vector<Holder> HoldersOf(const std::string& device, const std::string& proc) {
  std::vector<Holder> holders;
  struct stat node {};
  if (stat(device.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) return holders;
  struct statfs where {};
  const bool pseudo = statfs(device.c_str(), &where) == 0 && where.f_type == DEVPTS_SUPER_MAGIC;
  const Terminal terminal{node.st_rdev, pseudo, node.st_dev};
  const int self = static_cast<int>(getpid());
  for (int pid : Processes(proc))
    if (pid != self && Holds(proc, pid, terminal)) holders.push_back({ProgramOf(proc, pid), pid});
  return holders;
}

std::vector<Holder> Running(const std::string& program, const std::string& proc) {
  std::vector<Holder> running;
  for (int pid : Processes(proc))
    if (ProgramOf(proc, pid) == program) running.push_back({program, pid});
  return running;
}

std::string InUseReason(const std::string& device, const std::string& proc) {
  std::string reason = "in use by another program";
  const std::vector<Holder> holders = HoldersOf(device, proc);
  if (!holders.empty()) reason += ": " + Named(holders);
  for (const Taker& taker : kTakers) {
    const std::vector<Holder> running = Running(taker.program, proc);
    if (running.empty()) continue;
    const bool holding = std::any_of(holders.begin(), holders.end(),
                                     [&taker](const Holder& h) { return h.program == taker.program; });
    reason +=
        "; " + (holding ? std::string(taker.program) : Named(running) + " runs, and") + " " + taker.what;
  }
  return reason;
}

std::string PermissionReason(const std::string& device) {
  const std::string reason = "permission denied";
  struct stat node {};
  if (stat(device.c_str(), &node) != 0) return reason;
  if (node.st_gid == 0)
    return reason + ": the device is root's alone; a udev rule has to give it to a group such as dialout";
  const group* owner = getgrgid(node.st_gid);
  const std::string name = owner != nullptr ? owner->gr_name : std::to_string(node.st_gid);
  return reason + ": the device's group is " + name + "; join it (on Debian: sudo adduser $USER " + name +
         "), then log in again";
}

}  // namespace comm
