#include "record/whole_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "record/open_append.h"

namespace record {

namespace {

// The path as the file system's own: UTF-8 on every platform (UTF-16 underneath on Windows).
std::filesystem::path FilePath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

WholeFile::~WholeFile() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  RemoveFile(part_);
}

bool WholeFile::Open(const std::string& path, std::string& reason) {
  std::error_code error;
  // A folder at the path would refuse the rename only at the end, when the run's report is lost.
  if (std::filesystem::is_directory(FilePath(path), error)) {
    reason = std::strerror(EISDIR);
    return false;
  }
  path_ = path;
  part_ = path + ".part";
  // A part left by a run that never reached its end goes first: the new one starts empty.
  RemoveFile(part_);
  // Never a device (a terminal, a reserved name of Windows): the report is a file.
  if (reason = RefusedPath(path); !reason.empty()) return false;
  bool created = false;
  file_ = OpenForAppend(part_, created, reason);
  return file_ != nullptr;
}

bool WholeFile::Finish(const std::string& content, std::string& reason) {
  if (file_ == nullptr) {
    reason = "not open";
    return false;
  }
  std::FILE* file = file_;
  file_ = nullptr;
  errno = 0;
  const bool written =
      std::fwrite(content.data(), 1, content.size(), file) == content.size() && std::fflush(file) == 0;
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  std::error_code error;
  if (!written || !closed) {
    reason = std::strerror(writeError != 0 ? writeError : errno != 0 ? errno : EIO);
  } else {
    std::filesystem::rename(FilePath(part_), FilePath(path_), error);
    if (!error) return true;
    reason = error.message();
  }
  RemoveFile(part_);
  return false;
}

}  // namespace record
