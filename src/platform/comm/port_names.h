// What the serial layer says about port names and failures in the operator's words, the same on every
// platform; each platform folder implements it.
//
//   PortDevicePath  the device a port name ("COM1", "COM2") stands for on this machine, or "" for any
//                   other name (the listed ports, serial_ports.h, come with their paths)
//   PortDevice      what a name given to CreateFileA opens: the device COM1 or COM2 stands for, a device
//                   path or a network port as given; "" for a name that stands for no port here. The
//                   port table (port_kind.h) resolves each open's name here, once, and hands the result
//                   to the kind that claims it and back to the link for its messages.
//   DescribeError   the reason for an error code of GetLastError, as one line of UTF-8 text: the layer's
//                   own words for its own codes (port_errors.h), else the system's
//   DescribeOpenFailure  why `device` (what CreateFileA was given) would not open, as one line: the
//                   reason, and what the system tells of it (who holds the port, the group to join)
#pragma once

#include <string>

#include "port_errors.h"

namespace comm {

std::string PortDevicePath(const std::string& portName);
std::string PortDevice(const std::string& portName);
std::string DescribeError(DWORD error);
std::string DescribeOpenFailure(const std::string& device, DWORD error);

}  // namespace comm
