#include "port_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

PortFolder::PortFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zanbrel-dev.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

PortFolder::~PortFolder() {
  for (const std::string& name : names_) std::remove(Entry(name).c_str());  // a file, a link, an empty folder
  rmdir(path_.c_str());
}

void PortFolder::Link(const std::string& name, const std::string& target) {
  if (symlink(target.c_str(), Entry(name).c_str()) != 0) throw std::runtime_error("symlink " + name);
  names_.push_back(name);
}

void PortFolder::File(const std::string& name) {
  std::ofstream(Entry(name)) << "not a device\n";
  names_.push_back(name);
}

void PortFolder::Folder(const std::string& name) {
  if (mkdir(Entry(name).c_str(), 0700) != 0) throw std::runtime_error("mkdir " + name);
  names_.push_back(name);
}

void PortFolder::Remove(const std::string& name) {
  std::remove(Entry(name).c_str());
  names_.erase(std::remove(names_.begin(), names_.end(), name), names_.end());
}
