// The serial ports the machine has, for the port list: the items the window offers after COM1 and COM2.
//
// Enumeration only looks (a folder's entries, a registry key's values); it never opens a device. Each
// platform folder has the function that lists a place given to it (port_enum.h there: a folder on
// POSIX, the values of a registry key on Windows), so that it runs on a place of a caller's own; the
// machine's own place is read by MachineSerialPorts.
//
//   SerialPort          one port: the name the list shows ("ttyUSB0", "COM3") and what CreateFileA opens
//   NaturalLess         natural order: runs of digits compare as numbers (ttyUSB2 before ttyUSB10)
//   SortPorts           ports in natural order of their names, each name once
//   MachineSerialPorts  this machine's ports that COM1 and COM2 do not already stand for: /dev on
//                       POSIX, HKLM\HARDWARE\DEVICEMAP\SERIALCOMM on Windows
#pragma once

#include <string>
#include <vector>

namespace comm {

struct SerialPort {
  std::string name;  // as the list shows it
  std::string path;  // as CreateFileA opens it
  bool operator==(const SerialPort&) const = default;
};

bool NaturalLess(const std::string& a, const std::string& b);
void SortPorts(std::vector<SerialPort>& ports);
std::vector<SerialPort> MachineSerialPorts();

}  // namespace comm
