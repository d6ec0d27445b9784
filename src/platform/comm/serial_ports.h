// The serial ports the machine has, for the port list: the items the window offers after COM1 and COM2.
//
// Enumeration only looks (a folder's entries, a registry key's values); it never opens a device. Each
// platform folder has the function that lists a place given to it (port_enum.h there: a folder on
// POSIX, the values of a registry key on Windows), so that it runs on a place of a caller's own; the
// machine's own place is read by MachineSerialPorts.
//
//   SerialPort          one port: the name the list shows ("ttyUSB0", "COM3"), what CreateFileA opens,
//                       and what the system knows of the device behind it
//   NaturalLess         natural order: runs of digits compare as numbers (ttyUSB2 before ttyUSB10)
//   SortPorts           ports in natural order of their names, each name once
//   UsbIdentity         a USB device's strings and ids as the list shows them after the name
//   MachineSerialPorts  this machine's ports that COM1 and COM2 do not already stand for: /dev on
//                       POSIX, HKLM\HARDWARE\DEVICEMAP\SERIALCOMM on Windows
#pragma once

#include <string>
#include <vector>

namespace comm {

struct SerialPort {
  std::string name;  // as the list shows it
  std::string path;  // as CreateFileA opens it
  // What the system knows of the device, as the list shows it after the name ("FT232R USB UART
  // (0403:6001, A50285BI)", "USB Serial Port"); empty when it knows nothing.
  std::string identity = {};
  bool operator==(const SerialPort&) const = default;
};

bool NaturalLess(const std::string& a, const std::string& b);
void SortPorts(std::vector<SerialPort>& ports);
// "MAKER PRODUCT (VID:PID, SERIAL)", each part left out when unknown; the maker too when the product's
// name begins with it. Empty when nothing is known.
std::string UsbIdentity(const std::string& manufacturer, const std::string& product,
                        const std::string& vendorId, const std::string& productId, const std::string& serial);
std::vector<SerialPort> MachineSerialPorts();

}  // namespace comm
