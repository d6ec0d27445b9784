// Test kit: a full disk, as an operator meets one. A tmpfs of 16 KiB mounted on a folder of the test's
// own, filled to the last byte, with `Free` bytes given back when asked (a filler file shrunk).
// Mounting needs root (CI runs as root); where the mount is refused, Mounted is false with the reason,
// and the test skips with it.
//
//   SmallDisk(bytes)  mounts a tmpfs of that size at Folder; Mounted, Why
//   Fill(free)        fills it, leaving `free` bytes (a whole number of 4 KiB pages, 0: full)
//   Path              a file on it
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes = 16 * 1024)
      : folder_(testing::TempDir() + "/small-disk-" + std::to_string(getpid()) + "-" +
                std::to_string(count_++)) {
    mkdir(folder_.c_str(), 0755);
    if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0) {
      mounted_ = true;
    } else {
      why_ = "cannot mount a small tmpfs here (" + std::string(std::strerror(errno)) +
             "): the full-disk test needs root, as CI has";
      rmdir(folder_.c_str());
    }
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    rmdir(folder_.c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // Writes a filler until the disk is full, then gives `free` bytes back by cutting the filler.
  void Fill(std::size_t free) {
    const std::string filler = Path("filler");
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::string block(4096, 'f');
    off_t size = 0;
    for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;) size += n;
    ASSERT_EQ(errno, ENOSPC);
    ASSERT_EQ(ftruncate(fd, size - static_cast<off_t>(free)), 0);
    close(fd);
  }

 private:
  static inline int count_ = 0;
  std::string folder_;
  bool mounted_ = false;
  std::string why_;
};
