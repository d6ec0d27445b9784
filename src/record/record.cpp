#include "record/record.h"

#include <cctype>
#include <cstring>

#include "record/open_append.h"

namespace record {

bool ReservedDeviceName(const std::string& path) {
  // The last part, after either separator and a drive's colon; the name is what comes before its first
  // dot, less trailing spaces, in any case ("aux.txt", "C:\\logs\\Com1 .log", "nul").
  std::string name = path.substr(path.find_last_of("/\\:") + 1);
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" ||
      name == "CONOUT$")
    return true;
  return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) && name[3] >= '1' &&
         name[3] <= '9';
}

RecordFile::~RecordFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool RecordFile::Allowed(const std::string& path, std::string& reason) {
  reason = RefusedPath(path);
  return reason.empty();
}

bool RecordFile::Open(const std::string& path, std::string& reason) {
  if (!Allowed(path, reason)) return false;
  // Binary: the lines end in LF on Windows too.
  file_ = OpenForAppend(path, created_, reason);
  if (file_ == nullptr) return false;
  path_ = path;
  return true;
}

bool RecordFile::Write(const std::string& text) { return Write(text, std::chrono::system_clock::now()); }

bool RecordFile::Write(const std::string& text, std::chrono::system_clock::time_point when) {
  if (file_ == nullptr || !failure_.empty()) return false;
  const std::string line = Stamped(when, text) + "\n";
  if (!WriteLine(file_, line, failure_)) {
    if (failure_.empty()) failure_ = "the write failed";
    return false;
  }
  written_ = true;
  return true;
}

void RecordFile::Discard() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  if (created_ && !written_) RemoveFile(path_);
}

}  // namespace record
