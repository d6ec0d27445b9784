#include "record/open_append.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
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

namespace {

// A new file beside `beside`, named after it with a suffix of its own and `ending`, made exclusively
// (CREATE_NEW) with `flags`, opened for reading and writing.
std::FILE* MakeUnique(const std::string& beside, const char* ending, DWORD flags, std::string& made,
                      std::string& reason) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%lx%04x%s", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned>((GetTickCount() + ++counter * 7919u) & 0xFFFFu), ending);
    made = beside + suffix;
    const HANDLE handle = CreateFileW(text::Utf8ToUtf16(made).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_DELETE, nullptr, CREATE_NEW, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      reason = GetLastError() == ERROR_PATH_NOT_FOUND || GetLastError() == ERROR_FILE_NOT_FOUND
                   ? std::strerror(ENOENT)
               : GetLastError() == ERROR_ACCESS_DENIED ? std::strerror(EACCES)
               : GetLastError() == ERROR_DISK_FULL     ? std::strerror(ENOSPC)
                                                       : "the file could not be made";
      return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
    std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "w+b");
    if (file == nullptr) {
      reason = std::strerror(errno);
      if (fd < 0) CloseHandle(handle);
      return nullptr;
    }
    return file;
  }
  reason = std::strerror(EEXIST);
  return nullptr;
}

// The words Linux has for the same fault, from the runtime's own table, for the errors a write to a
// file meets; another one keeps its number.
std::string WriteReason(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return std::strerror(ENOSPC);
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION: return std::strerror(EACCES);
    case ERROR_WRITE_PROTECT: return std::strerror(EROFS);
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return std::strerror(EPIPE);
    case ERROR_INVALID_HANDLE: return std::strerror(EBADF);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return std::strerror(ENOMEM);
    default: return std::strerror(EIO) + std::string(" (Windows error ") + std::to_string(error) + ")";
  }
}

}  // namespace

std::FILE* OpenSpool(const std::string& beside, std::string& reason) {
  std::string made;
  // Deleted by the system when its last handle closes, also when the process is killed.
  return MakeUnique(beside, ".spool", FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, made, reason);
}

std::FILE* CreateUnique(const std::string& beside, std::string& made, std::string& reason) {
  return MakeUnique(beside, ".part", FILE_ATTRIBUTE_NORMAL, made, reason);
}

bool WriteLine(std::FILE* file, const std::string& line, std::string& reason) {
  // Straight to the file's handle, appended at its end: the runtime's own write says "Bad file
  // descriptor" for a full disk.
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  LARGE_INTEGER end{};
  if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &end, FILE_END)) {
    reason = WriteReason(GetLastError());
    return false;
  }
  DWORD done = 0;
  const BOOL wrote = WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &done, nullptr);
  if (wrote && done == line.size()) return true;
  // A write that took less than the line found the disk full; what it took is cut off again, so the
  // file ends with a whole line.
  const DWORD error = wrote ? ERROR_DISK_FULL : GetLastError();
  SetFilePointerEx(handle, end, nullptr, FILE_BEGIN);
  SetEndOfFile(handle);
  reason = WriteReason(error);
  return false;
}

void RemoveFile(const std::string& path) { _wremove(text::Utf8ToUtf16(path).c_str()); }

}  // namespace record
