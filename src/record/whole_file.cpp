#include "record/whole_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "record/open_append.h"

namespace record {

namespace {

namespace fs = std::filesystem;

// The path as the file system's own: UTF-8 on every platform (UTF-16 underneath on Windows).
fs::path FilePath(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Why what stands at the path (its links followed) can take no whole file; "" for a file or nothing.
std::string Refused(const std::string& path) {
  // Never a device (a terminal, a reserved name of Windows): the file is a file.
  if (std::string reason = RefusedPath(path); !reason.empty()) return reason;
  std::error_code error;
  const fs::file_status status = fs::status(FilePath(path), error);
  switch (status.type()) {
    case fs::file_type::directory: return std::strerror(EISDIR);
    case fs::file_type::fifo: return "a FIFO, which cannot be replaced by a whole file";
    case fs::file_type::character:
    case fs::file_type::block: return "a device, not a file";
    case fs::file_type::socket: return "a socket, not a file";
    default: return "";
  }
}

// Where the file goes: the path, or, for a symbolic link, what its chain of links ends at (there or not
// yet), so that the rename happens in the target's own folder and the link stays. A link into /proc or
// /dev/fd is a descriptor of this process (/dev/stdout), no place for a file: refused.
bool Target(const std::string& path, std::string& target, std::string& reason) {
  fs::path at = FilePath(path);
  std::error_code error;
  for (int hop = 0; hop < 40; ++hop) {
    if (!fs::is_symlink(at, error)) {
      target = Utf8(at);
      return true;
    }
    fs::path next = fs::read_symlink(at, error);
    if (error) break;
    if (next.is_relative()) next = at.parent_path() / next;
    const std::string text = Utf8(next.lexically_normal());
    if (text.rfind("/proc/", 0) == 0 || text.rfind("/dev/fd/", 0) == 0) {
      reason = "a descriptor of the program (standard output?), not a file";
      return false;
    }
    at = next;
  }
  reason = std::strerror(ELOOP);
  return false;
}

bool Copy(std::FILE* from, std::FILE* to) {
  if (std::fflush(from) != 0 || std::fseek(from, 0, SEEK_SET) != 0) return false;
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, from)) > 0;)
    if (std::fwrite(buffer, 1, n, to) != n) return false;
  return std::ferror(from) == 0;
}

std::string Reason(int error) { return std::strerror(error != 0 ? error : EIO); }

}  // namespace

WholeFile::~WholeFile() { Close(); }

void WholeFile::Close() {
  for (std::FILE* spool : spools_) std::fclose(spool);
  spools_.clear();
  open_ = false;
}

bool WholeFile::Open(const std::string& path, std::string& reason, std::size_t spools) {
  if (!Target(path, target_, reason)) return false;
  if (reason = Refused(target_); !reason.empty()) return false;
  path_ = path;
  // A spool is made even when none is asked for, and dropped at once: it shows that the folder takes
  // new files, before the run.
  for (std::size_t i = 0; i < (spools == 0 ? 1 : spools); ++i) {
    std::FILE* spool = OpenSpool(target_, reason);
    if (spool == nullptr) {
      Close();
      return false;
    }
    spools_.push_back(spool);
  }
  if (spools == 0) Close();
  open_ = true;
  return true;
}

bool WholeFile::Spool(std::size_t n, const std::string& text) {
  if (!failure_.empty() || n >= spools_.size()) return false;
  errno = 0;
  const bool whole = std::fwrite(text.data(), 1, text.size(), spools_[n]) == text.size();
  if (std::fflush(spools_[n]) != 0 || !whole) {
    failure_ = Reason(errno);
    return false;
  }
  return true;
}

bool WholeFile::Finish(const std::vector<std::string>& texts, std::string& reason) {
  if (!open_) {
    reason = "not open";
    return false;
  }
  if (!failure_.empty()) {
    reason = failure_;
    Close();
    return false;
  }
  std::string part;
  std::FILE* file = CreateUnique(target_, part, reason);
  if (file == nullptr) {
    Close();
    return false;
  }
  errno = 0;
  bool written = true;
  for (std::size_t i = 0; i < texts.size() && written; ++i) {
    written = std::fwrite(texts[i].data(), 1, texts[i].size(), file) == texts[i].size();
    if (written && i < spools_.size() && i + 1 < texts.size()) written = Copy(spools_[i], file);
  }
  written = written && std::fflush(file) == 0;
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  Close();
  std::error_code error;
  if (!written || !closed) {
    reason = Reason(writeError != 0 ? writeError : errno);
  } else {
    fs::rename(FilePath(part), FilePath(target_), error);
    if (!error) return true;
    reason = error.message();
  }
  RemoveFile(part);
  return false;
}

}  // namespace record
