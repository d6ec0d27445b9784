// The serial ports in a folder, by their names and what their entries lead to; nothing is opened.
#include "port_enum.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstring>
#include <fstream>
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

// The folder a path leads to, through links, or "" when there is none.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? resolved : "";
}

// A sysfs attribute's first line: printable characters only (a device's strings are its own and may hold
// anything), at most 128 of them; "" when the file is not there.
std::string Attribute(const std::string& folder, const char* name) {
  std::ifstream file(folder + "/" + name);
  std::string line;
  if (!file || !std::getline(file, line)) return "";
  std::string text;
  for (char c : line)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && text.size() < 128) text += c;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A USB serial adapter's latency timer, as its driver offers it in the port's folder (latency_timer,
// in milliseconds): how long the adapter holds bytes it received before it hands them over. ", latency
// timer 16 ms" to follow the identity, or "" when the port has none or it is no number.
std::string LatencyTimer(const std::string& portFolder) {
  const std::string ms = Attribute(portFolder, "latency_timer");
  if (ms.empty() || ms.size() > 3 || ms.find_first_not_of("0123456789") != std::string::npos) return "";
  return ", latency timer " + std::to_string(std::stoi(ms)) + " ms";
}

// The identity of the USB device above a character device's folder in sysfs, and the adapter's latency
// timer when its port has one; "" when neither is known.
std::string DeviceIdentity(const std::string& sysfs, dev_t device) {
  const std::string root = RealPath(sysfs);
  const std::string numbers = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::string folder = RealPath(sysfs + "/dev/char/" + numbers + "/device");
  if (root.empty() || folder.empty()) return "";
  const std::string latency = LatencyTimer(folder);
  // The tty's device is the adapter's port (ttyUSB) or the USB interface (ttyACM); the USB device is
  // one or two folders above it. A few more are looked at, never past sysfs itself.
  for (int up = 0; up < 6 && folder.size() > root.size() && folder.rfind(root + "/", 0) == 0; ++up) {
    const std::string vendor = Attribute(folder, "idVendor");
    if (!vendor.empty())
      return UsbIdentity(Attribute(folder, "manufacturer"), Attribute(folder, "product"), vendor,
                         Attribute(folder, "idProduct"), Attribute(folder, "serial")) +
             latency;
    folder.erase(folder.rfind('/'));
  }
  return latency.empty() ? "" : latency.substr(2);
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

void DescribePorts(std::vector<SerialPort>& ports, const std::string& sysfs) {
  for (SerialPort& port : ports)
    if (dev_t device; DeviceOf(port.path, device)) port.identity = DeviceIdentity(sysfs, device);
}

std::vector<SerialPort> MachineSerialPorts() {
  std::vector<SerialPort> ports = ListSerialPorts("/dev", {PortDevicePath("COM1"), PortDevicePath("COM2")});
  DescribePorts(ports, "/sys");
  return ports;
}

}  // namespace comm
