#include "sys_folder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

SysFolder::SysFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zanbrel-sys.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  fs::create_directories(path_ + "/dev/char");
}

SysFolder::~SysFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void SysFolder::UsbDevice(const std::string& name, const std::map<std::string, std::string>& attributes) {
  const std::string folder = path_ + "/devices/usb1/" + name;
  fs::create_directories(folder);
  for (const auto& [file, value] : attributes) std::ofstream(folder + "/" + file) << value << '\n';
}

void SysFolder::UsbSerial(const std::string& usbDevice, const std::string& tty, const std::string& node,
                          const std::map<std::string, std::string>& portAttributes) {
  const std::string port = "usb1/" + usbDevice + "/" + usbDevice + ":1.0/" + tty;
  Tty(port + "/tty/" + tty, port, node);
  for (const auto& [file, value] : portAttributes)
    std::ofstream(path_ + "/devices/" + port + "/" + file) << value << '\n';
}

void SysFolder::Acm(const std::string& usbDevice, const std::string& tty, const std::string& node) {
  const std::string interface = "usb1/" + usbDevice + "/" + usbDevice + ":1.0";
  Tty(interface + "/tty/" + tty, interface, node);
}

void SysFolder::OtherTty(const std::string& tty, const std::string& node) {
  const std::string uart = "platform/fe201000.serial";
  Tty(uart + "/tty/" + tty, uart, node);
}

void SysFolder::Tty(const std::string& ttyFolder, const std::string& deviceFolder, const std::string& node) {
  struct stat info {};
  if (stat(node.c_str(), &info) != 0) throw std::runtime_error("stat " + node);
  const fs::path tty = path_ + "/devices/" + ttyFolder;
  fs::create_directories(tty);
  fs::create_directories(path_ + "/devices/" + deviceFolder);
  fs::create_directory_symlink(fs::relative(path_ + "/devices/" + deviceFolder, tty), tty / "device");
  const fs::path link =
      path_ + "/dev/char/" + std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
  fs::create_directory_symlink(fs::relative(tty, link.parent_path()), link);
}
