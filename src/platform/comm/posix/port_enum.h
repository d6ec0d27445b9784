// The serial ports in a folder, on POSIX systems (see serial_ports.h for what the window makes of them).
//
// A port is an entry whose name is of a kind below followed by its number ("ttyUSB0", "ttyACM3"), and
// that is a character device or a symbolic link to one (as udev rules make): the link counts by its own
// name. The on-board ports (ttyS*) are not of these kinds: COM1 and COM2 stand for them. An entry that
// leads to the same device as one of `taken` (the devices COM1 and COM2 stand for) is left out, and so
// is a second name for a device already listed (the device's own node is kept over a link to it).
//
// What a port's device is comes from sysfs: the kernel lists each character device by its numbers
// (dev/char/MAJOR:MINOR, a link to the device's folder), and a USB serial adapter's or an ACM device's
// folder lies below the USB device's, which holds its strings and ids (idVendor, idProduct,
// manufacturer, product, serial). Only these files are read.
//
//   kPortKinds       the name stems that are listed
//   ListSerialPorts  the ports in `folder` that none of `taken` leads to, in natural order, each
//                    opened as folder/name
//   DescribePorts    sets each port's identity from what `sysfs` (a folder standing for /sys) knows
//                    of the device its path leads to
#pragma once

#include <string>
#include <vector>

#include "serial_ports.h"

namespace comm {

// USB serial adapters (ttyUSB), USB modems and CDC-ACM adapters (ttyACM), the UARTs of ARM boards
// (ttyAMA), the vendor drivers of Exar and WCH adapters (ttyXRUSB, ttyCH341USB), Bluetooth serial links
// (rfcomm).
inline constexpr const char* kPortKinds[] = {"ttyUSB",   "ttyACM",      "ttyAMA",
                                             "ttyXRUSB", "ttyCH341USB", "rfcomm"};

std::vector<SerialPort> ListSerialPorts(const std::string& folder, const std::vector<std::string>& taken);
void DescribePorts(std::vector<SerialPort>& ports, const std::string& sysfs);

}  // namespace comm
