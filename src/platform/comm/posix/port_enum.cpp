// The serial ports in a folder, by their names and what their entries lead to; nothing is opened.
#include "port_enum.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "port_names.h"

namespace comm {
namespace {

// A name of a listed kind: its stem, then one or more digits and nothing else.
bool IsPortName(const std::string& name) {
  for (const char* kind : kPortKinds) {
    const std::size_t stem = std::strlen(kind);
    if (name.size() > stem && name.compare(0, stem, kind) == 0 &&
        std::all_of(name.begin() + static_cast<long>(stem), name.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
      return true;
  }
  return false;
}

// The character device a path leads to (through links), or nothing.
bool DeviceOf(const std::string& path, dev_t& device) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  device = info.st_rdev;
  return true;
}

bool IsLink(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

std::vector<SerialPort> ListSerialPorts(const std::string& folder, const std::vector<std::string>& taken) {
  std::vector<dev_t> takenDevices;
  for (const std::string& path : taken)
    if (dev_t device; DeviceOf(path, device)) takenDevices.push_back(device);

  struct Found {
    SerialPort port;
    bool link;
  };
  std::map<dev_t, Found> byDevice;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return {};
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsPortName(name)) continue;
    const std::string path = folder + "/" + name;
    dev_t device;
    if (!DeviceOf(path, device)) continue;
    if (std::find(takenDevices.begin(), takenDevices.end(), device) != takenDevices.end()) continue;
    Found found{{name, path}, IsLink(path)};
    auto [at, added] = byDevice.emplace(device, found);
    if (added) continue;
    // Two names for one device: the device's own node, else the first name in natural order.
    Found& kept = at->second;
    if ((kept.link && !found.link) || (kept.link == found.link && NaturalLess(name, kept.port.name)))
      kept = found;
  }
  closedir(dir);

  std::vector<SerialPort> ports;
  for (const auto& [device, found] : byDevice) ports.push_back(found.port);
  SortPorts(ports);
  return ports;
}

std::vector<SerialPort> MachineSerialPorts() {
  return ListSerialPorts("/dev", {PortDevicePath("COM1"), PortDevicePath("COM2")});
}

}  // namespace comm
