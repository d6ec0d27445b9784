// Port names and error texts on POSIX systems.
//
// "COM1" and "COM2" are the two names the window always offers. They stand for /dev/ttyS0 and
// /dev/ttyS1, the first two on-board serial ports, unless ZANBREL_COM1 or ZANBREL_COM2 names another
// device: a USB adapter (/dev/ttyUSB0), or a simulator's pseudo-terminal. The ports listed after them
// (serial_ports.h) are opened by their paths and need no name here.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "port_holders.h"
#include "port_names.h"

namespace comm {

std::string PortDevicePath(const std::string& portName) {
  const char* variable = nullptr;
  const char* fallback = nullptr;
  if (portName == "COM1") {
    variable = "ZANBREL_COM1";
    fallback = "/dev/ttyS0";
  } else if (portName == "COM2") {
    variable = "ZANBREL_COM2";
    fallback = "/dev/ttyS1";
  } else {
    return {};
  }
  const char* chosen = std::getenv(variable);
  return chosen != nullptr && *chosen != '\0' ? std::string(chosen) : std::string(fallback);
}

// A name with a slash stands for itself: a device by its path, absolute or relative (COM1 and COM2
// hold none), and a network port by its "rfc2217://" name, which the port kinds tell apart.
std::string PortDevice(const std::string& portName) {
  if (portName.find('/') != std::string::npos) return portName;
  return PortDevicePath(portName);
}

std::string DescribeError(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS: return "no error";
    case ERROR_FILE_NOT_FOUND: return "no such device";
    case ERROR_ACCESS_DENIED: return "permission denied (the user may need to be in the dialout group)";
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY: return "in use by another program";
    case ERROR_INVALID_NAME: return "not a port name the tool offers (COM1, COM2)";
    case ERROR_INVALID_HANDLE: return "the port is not open";
    case ERROR_INVALID_PARAMETER: return "a setting the device does not accept";
    case ERROR_TIMEOUT: return "the device did not take the data in time";
    case ERROR_GEN_FAILURE: return "the device is gone or failed (cable pulled?)";
    case ERROR_DEVICE_REMOVED: return "the device is gone (unplugged)";
    default: break;
  }
  if (const std::string own = OwnErrorText(error); !own.empty()) return own;
  if (const int errnoValue = ErrnoOf(error); errnoValue != 0) return std::strerror(errnoValue);
  return "error " + std::to_string(error);
}

std::string DescribeOpenFailure(const std::string& device, DWORD error) {
  if (error == ERROR_ACCESS_DENIED) return PermissionReason(device);
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_BUSY) return InUseReason(device, "/proc");
  return DescribeError(error);
}

}  // namespace comm
