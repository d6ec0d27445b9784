#include "record/open_append.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

namespace record {

namespace {

std::string Refused(const struct stat& info) {
  if (S_ISCHR(info.st_mode)) return "a device (a terminal, a serial port or the console), not a file";
  if (S_ISBLK(info.st_mode)) return "a disk device, not a file";
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (S_ISSOCK(info.st_mode)) return "a socket, not a file";
  return "";
}

}  // namespace

std::string RefusedPath(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "";  // not there yet: the open creates it, or says why not
  return Refused(info);
}

std::FILE* OpenForAppend(const std::string& path, bool& created, std::string& reason) {
  struct stat before {};
  const bool existed = stat(path.c_str(), &before) == 0;
  // Not blocking, so that a FIFO without a reader fails at once (ENXIO) instead of holding the start;
  // no controlling terminal, whatever the path turns out to be.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    reason = errno == ENXIO ? "a FIFO that nobody reads" : std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  // The path may have changed since it was looked at: what was opened is looked at again.
  if (fstat(fd, &info) != 0 || !(reason = Refused(info)).empty()) {
    if (reason.empty()) reason = std::strerror(errno);
    close(fd);
    return nullptr;
  }
  // The writes themselves wait, as they do on a file.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "ab");
  if (file == nullptr) {
    reason = std::strerror(errno);
    close(fd);
    return nullptr;
  }
  created = !existed;
  return file;
}

namespace {

// A new file made from `pattern` (its XXXXXX and `suffix` last), opened for reading and writing.
std::FILE* MakeUnique(std::string& pattern, int suffix, std::string& reason) {
  const int fd = mkostemps(pattern.data(), suffix, O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "w+b");
  if (file == nullptr) {
    reason = std::strerror(errno);
    close(fd);
    unlink(pattern.c_str());
  }
  return file;
}

}  // namespace

std::FILE* OpenSpool(const std::string& beside, std::string& reason) {
  std::string pattern = beside + ".XXXXXX.spool";
  std::FILE* file = MakeUnique(pattern, 6, reason);
  // Unlinked at once: the file lives as long as it is open, and nothing is left of it after a kill.
  if (file != nullptr) unlink(pattern.c_str());
  return file;
}

std::FILE* CreateUnique(const std::string& beside, std::string& made, std::string& reason) {
  made = beside + ".XXXXXX.part";
  std::FILE* file = MakeUnique(made, 5, reason);
  // As a file made by the open would be: the process's umask decides, not mkstemp's 0600.
  if (file != nullptr) {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fileno(file), 0666 & ~mask);
  }
  return file;
}

bool WriteLine(std::FILE* file, const std::string& line, std::string& reason) {
  const int fd = fileno(file);
  // A FIFO whose reader has gone raises SIGPIPE at the write, which ends a program that does not
  // ignore it. The signal is held back from this thread while it writes, and one that the write
  // raised is taken off again, so the write only fails (EPIPE) and the program goes on.
  sigset_t brokenPipe, mask, pending;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &brokenPipe, &mask);
  sigpending(&pending);
  const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
  struct stat info {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  std::size_t done = 0;
  int error = 0;
  while (done < line.size() && error == 0) {
    const ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n == 0)
      error = EIO;
    else if (errno != EINTR)
      error = errno;
  }
  // A full disk takes the head of a line and refuses the rest: the head goes again, so the file ends
  // with a whole line.
  if (error != 0 && done > 0 && regular) (void)ftruncate(fd, info.st_size);
  if (error == EPIPE && !pendingBefore) {
    const timespec now{};
    sigtimedwait(&brokenPipe, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  if (error == 0) return true;
  reason = std::strerror(error);
  return false;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

}  // namespace record
