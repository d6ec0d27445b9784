#include "record/open_append.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/text/utf16.h"
#include "record/record.h"

namespace record {

std::string RefusedPath(const std::string& path) {
  if (ReservedDeviceName(path)) return "a device name of Windows, not a file";
  // The device namespace ("\\.\COM1", "\\.\pipe\..."): never a file.
  if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) return "a device, not a file";
  return "";
}

std::FILE* OpenForAppend(const std::string& path, bool& created, std::string& reason) {
  const std::wstring wide = text::Utf8ToUtf16(path);
  const bool existed = GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
  std::FILE* file = _wfopen(wide.c_str(), L"ab");
  if (file == nullptr) {
    reason = std::strerror(errno);
    return nullptr;
  }
  // A name that is none of the reserved ones may still open a device (a console, a port): only a file
  // on a disk is kept.
  if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != FILE_TYPE_DISK) {
    std::fclose(file);
    reason = "a device, not a file";
    return nullptr;
  }
  created = !existed;
  return file;
}

void RemoveFile(const std::string& path) { _wremove(text::Utf8ToUtf16(path).c_str()); }

}  // namespace record
