// The fuzz-only port kind: see fuzz_serial.h. Every operation keeps the contract the device link
// relies on (port_kind.h): a closed or never-opened handle fails without effect, and a read returns at
// once with what "has arrived".
#include "fuzz_serial.h"

#include <algorithm>
#include <string>

namespace {

// Each open gives a new handle, as the real kinds do: a handle of an earlier input is never this one.
std::uintptr_t current = 0x5E0000;

bool open = false;
std::deque<fuzzport::Chunk> arrivals;  // what arrives before each read, one entry per read
std::deque<std::uint8_t> line;         // arrived and not read yet
std::vector<fuzzport::Chunk> writes;
std::vector<fuzzport::Chunk> readLog;
DWORD largestAsk = 0;
COMMTIMEOUTS timeouts{};
DCB settings{};

bool IsOpen(HANDLE h) { return open && h == reinterpret_cast<HANDLE>(current); }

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

namespace {

// Every name opens the one port, once at a time.
class FuzzPort : public comm::PortKind {
 public:
  bool Claims(const std::string&) const override { return true; }
  HANDLE Open(const std::string&, DWORD, DWORD, DWORD& error) override {
    if (open) {
      error = ERROR_SHARING_VIOLATION;
      return INVALID_HANDLE_VALUE;
    }
    open = true;
    error = 0;
    return reinterpret_cast<HANDLE>(++current);
  }
  DWORD GetTimeouts(HANDLE h, COMMTIMEOUTS* t) override {
    if (!IsOpen(h) || t == nullptr) return ERROR_INVALID_HANDLE;
    *t = timeouts;
    return 0;
  }
  DWORD SetTimeouts(HANDLE h, const COMMTIMEOUTS* t) override {
    if (!IsOpen(h) || t == nullptr) return ERROR_INVALID_HANDLE;
    timeouts = *t;
    return 0;
  }
  DWORD GetState(HANDLE h, DCB* d) override {
    if (!IsOpen(h) || d == nullptr) return ERROR_INVALID_HANDLE;
    *d = settings;
    return 0;
  }
  DWORD SetState(HANDLE h, const DCB* d) override {
    if (!IsOpen(h) || d == nullptr) return ERROR_INVALID_HANDLE;
    settings = *d;
    return 0;
  }
  DWORD Write(HANDLE h, const void* buffer, DWORD count, DWORD* written) override {
    if (!IsOpen(h)) return ERROR_INVALID_HANDLE;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    writes.emplace_back(bytes, bytes + count);
    *written = count;
    return 0;
  }
  DWORD Read(HANDLE h, void* buffer, DWORD count, DWORD* got) override {
    if (!IsOpen(h)) return ERROR_INVALID_HANDLE;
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
    *got = static_cast<DWORD>(n);
    return 0;
  }
  DWORD Close(HANDLE h) override {
    if (!IsOpen(h)) return ERROR_INVALID_HANDLE;
    open = false;
    return 0;
  }
};

}  // namespace

namespace comm {

const std::vector<PortKind*>& PortKinds() {
  static FuzzPort fuzz;
  static const std::vector<PortKind*> kinds = {&fuzz};
  return kinds;
}

}  // namespace comm

void Sleep(DWORD) {}
