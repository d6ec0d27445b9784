// Fuzz-only serial operations: see fuzz_serial.h. Every operation keeps the contract the device link
// relies on (the table in serial_api.h): handles are not file descriptors, a closed or never-opened
// handle fails without effect, and a read returns at once with what "has arrived".
#include "fuzz_serial.h"

#include <algorithm>

namespace {

HANDLE const kPort = reinterpret_cast<HANDLE>(std::uintptr_t{0x5E0001});

bool open = false;
DWORD lastError = ERROR_SUCCESS;
std::deque<fuzzport::Chunk> arrivals;  // what arrives before each read, one entry per read
std::deque<std::uint8_t> line;         // arrived and not read yet
std::vector<fuzzport::Chunk> writes;
std::vector<fuzzport::Chunk> readLog;
DWORD largestAsk = 0;
COMMTIMEOUTS timeouts{};
DCB settings{};

BOOL Fail(DWORD error) {
  lastError = error;
  return FALSE;
}

bool IsOpen(HANDLE h) { return open && h == kPort; }

}  // namespace

namespace fuzzport {

void Reset() {
  open = false;
  arrivals.clear();
  line.clear();
  writes.clear();
  readLog.clear();
  largestAsk = 0;
  timeouts = {};
  settings = {};
}
void Queue(Chunk bytes) { arrivals.push_back(std::move(bytes)); }
std::size_t Unread() { return line.size(); }
const std::vector<Chunk>& Reads() { return readLog; }
const std::vector<Chunk>& Writes() { return writes; }
DWORD LargestAsk() { return largestAsk; }

}  // namespace fuzzport

HANDLE CreateFileA(LPCSTR name, DWORD, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD, HANDLE) {
  if (name == nullptr || disposition != OPEN_EXISTING || open) {
    lastError = name == nullptr ? ERROR_INVALID_PARAMETER : ERROR_SHARING_VIOLATION;
    return INVALID_HANDLE_VALUE;
  }
  open = true;
  lastError = ERROR_SUCCESS;
  return kPort;
}

BOOL GetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS t) {
  if (!IsOpen(h) || t == nullptr) return Fail(ERROR_INVALID_HANDLE);
  *t = timeouts;
  return TRUE;
}

BOOL SetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS t) {
  if (!IsOpen(h) || t == nullptr) return Fail(ERROR_INVALID_HANDLE);
  timeouts = *t;
  return TRUE;
}

BOOL GetCommState(HANDLE h, LPDCB d) {
  if (!IsOpen(h) || d == nullptr) return Fail(ERROR_INVALID_HANDLE);
  *d = settings;
  return TRUE;
}

BOOL SetCommState(HANDLE h, LPDCB d) {
  if (!IsOpen(h) || d == nullptr) return Fail(ERROR_INVALID_HANDLE);
  settings = *d;
  return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD count, LPDWORD written, OVERLAPPED*) {
  if (written != nullptr) *written = 0;
  if (!IsOpen(h)) return Fail(ERROR_INVALID_HANDLE);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  writes.emplace_back(bytes, bytes + count);
  if (written != nullptr) *written = count;
  return TRUE;
}

BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD count, LPDWORD got, OVERLAPPED*) {
  if (got != nullptr) *got = 0;
  if (!IsOpen(h)) return Fail(ERROR_INVALID_HANDLE);
  largestAsk = std::max(largestAsk, count);
  if (!arrivals.empty()) {
    line.insert(line.end(), arrivals.front().begin(), arrivals.front().end());
    arrivals.pop_front();
  }
  // As a port does: what does not fit this read waits, at the head of the line, for the next one.
  const std::size_t n = std::min<std::size_t>(line.size(), count);
  std::copy_n(line.begin(), n, static_cast<std::uint8_t*>(buffer));
  readLog.emplace_back(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(n));
  line.erase(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(n));
  if (got != nullptr) *got = static_cast<DWORD>(n);
  return TRUE;
}

BOOL CloseHandle(HANDLE h) {
  if (!IsOpen(h)) return Fail(ERROR_INVALID_HANDLE);
  open = false;
  return TRUE;
}

void Sleep(DWORD) {}

DWORD GetLastError() { return lastError; }
