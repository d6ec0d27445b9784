// Test kit: a folder of the test's own that stands for /sys in the port list, removed with what it holds.
// It holds what the kernel shows of USB serial adapters and ACM devices: the USB device's folder with
// its strings and ids, the tty's folder below it (with its `device` link), and the link
// dev/char/MAJOR:MINOR by which a character device is found, here made for a pseudo-terminal's numbers.
//
//   SysFolder   makes the folder
//   Path        the folder
//   UsbDevice   a USB device's folder (devices/usb1/NAME) and its attribute files (idVendor, product, ...)
//   UsbSerial   a ttyUSB port below a USB device (an adapter's port folder, then tty/NAME), found by the
//               numbers of `node`; the port folder's attribute files (latency_timer) when given
//   Acm         a ttyACM port below a USB device (the interface's folder, then tty/NAME)
//   OtherTty    a tty whose device is no USB one (an on-board UART: ttyAMA)
#pragma once

#include <map>
#include <string>

// The folder goes with its one owner: neither copied nor moved.
class SysFolder {
 public:
  SysFolder();
  ~SysFolder();
  SysFolder(SysFolder&&) = delete;

  const std::string& Path() const { return path_; }

  void UsbDevice(const std::string& name, const std::map<std::string, std::string>& attributes);
  void UsbSerial(const std::string& usbDevice, const std::string& tty, const std::string& node,
                 const std::map<std::string, std::string>& portAttributes = {});
  void Acm(const std::string& usbDevice, const std::string& tty, const std::string& node);
  void OtherTty(const std::string& tty, const std::string& node);

 private:
  // The tty's folder `ttyFolder` (below devices/), its `device` link to `deviceFolder`, and the
  // dev/char link for the device `node` leads to.
  void Tty(const std::string& ttyFolder, const std::string& deviceFolder, const std::string& node);

  std::string path_;
};
