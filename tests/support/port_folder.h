// Test kit: a folder of the test's own that stands for /dev in the port list, removed with what it holds.
//
//   PortFolder        makes the folder
//   Path              the folder; Entry, the path of one name in it
//   Link              a symbolic link NAME -> TARGET (a pseudo-terminal, as udev links a device)
//   File, Folder      a regular file or a folder by a port's name, which is no port
//   Remove            takes an entry away, as a pulled adapter's node goes
#pragma once

#include <string>
#include <vector>

class PortFolder {
 public:
  PortFolder();
  ~PortFolder();
  PortFolder(const PortFolder&) = delete;
  PortFolder& operator=(const PortFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string Entry(const std::string& name) const { return path_ + "/" + name; }
  void Link(const std::string& name, const std::string& target);
  void File(const std::string& name);
  void Folder(const std::string& name);
  void Remove(const std::string& name);

 private:
  std::string path_;
  std::vector<std::string> names_;
};
