#include "record/pcapng.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "record/open_append.h"

namespace record {

namespace {

void Put16(std::vector<unsigned char>& out, std::uint16_t value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

void Put32(std::vector<unsigned char>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
}

void Pad(std::vector<unsigned char>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

void Option(std::vector<unsigned char>& out, std::uint16_t code, const void* value, std::size_t length) {
  Put16(out, code);
  Put16(out, static_cast<std::uint16_t>(length));
  const auto* bytes = static_cast<const unsigned char*>(value);
  out.insert(out.end(), bytes, bytes + length);
  Pad(out);
}

void EndOfOptions(std::vector<unsigned char>& out) {
  Put16(out, 0);
  Put16(out, 0);
}

constexpr std::uint32_t kSectionHeader = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceDescription = 1;
constexpr std::uint32_t kEnhancedPacket = 6;
constexpr std::uint16_t kComment = 1;
constexpr std::uint16_t kInterfaceName = 2;
constexpr std::uint16_t kTimeResolution = 9;
constexpr std::uint16_t kPacketFlags = 2;
// An option's value is at most 65535 bytes; a comment is cut well before.
constexpr std::size_t kMaxComment = 4096;

}  // namespace

PcapngFile::~PcapngFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool PcapngFile::Open(const std::string& path, std::string& reason) {
  reason = RefusedPath(path);
  if (!reason.empty()) return false;
  bool created = false;
  file_ = OpenForAppend(path, created, reason);
  if (file_ == nullptr) return false;
  path_ = path;
  std::vector<unsigned char> body;
  Put32(body, 0x1A2B3C4D);  // the byte order's magic
  Put16(body, 1);           // version 1.0
  Put16(body, 0);
  Put32(body, 0xFFFFFFFF);  // the section's length: not known
  Put32(body, 0xFFFFFFFF);
  EndOfOptions(body);
  if (Block(kSectionHeader, body)) return true;
  reason = failure_;
  return false;
}

int PcapngFile::AddInterface(const std::string& name) {
  std::vector<unsigned char> body;
  Put16(body, kLinkType);
  Put16(body, 0);
  Put32(body, 0);  // no snapshot length
  Option(body, kInterfaceName, name.data(), name.size());
  const unsigned char micros = 6;
  Option(body, kTimeResolution, &micros, 1);
  EndOfOptions(body);
  Block(kInterfaceDescription, body);
  return interfaces_++;
}

bool PcapngFile::Write(int interface, std::chrono::system_clock::time_point when, const unsigned char* bytes,
                       std::size_t count, Way way, std::uint32_t errors, const std::string& comment) {
  const auto micros = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count());
  std::vector<unsigned char> body;
  Put32(body, static_cast<std::uint32_t>(interface));
  Put32(body, static_cast<std::uint32_t>(micros >> 32));
  Put32(body, static_cast<std::uint32_t>(micros & 0xFFFFFFFF));
  Put32(body, static_cast<std::uint32_t>(count));
  Put32(body, static_cast<std::uint32_t>(count));
  body.insert(body.end(), bytes, bytes + count);
  Pad(body);
  const std::uint32_t flags = static_cast<std::uint32_t>(way) | errors;
  std::vector<unsigned char> flagBytes;
  Put32(flagBytes, flags);
  Option(body, kPacketFlags, flagBytes.data(), flagBytes.size());
  if (!comment.empty()) Option(body, kComment, comment.data(), std::min(comment.size(), kMaxComment));
  EndOfOptions(body);
  return Block(kEnhancedPacket, body);
}

bool PcapngFile::Block(std::uint32_t type, const std::vector<unsigned char>& body) {
  if (file_ == nullptr || !failure_.empty()) return false;
  std::vector<unsigned char> block;
  const auto total = static_cast<std::uint32_t>(body.size() + 12);
  Put32(block, type);
  Put32(block, total);
  block.insert(block.end(), body.begin(), body.end());
  Put32(block, total);
  errno = 0;
  const bool whole = std::fwrite(block.data(), 1, block.size(), file_) == block.size();
  if (std::fflush(file_) != 0 || !whole || std::ferror(file_) != 0) {
    failure_ = errno != 0 ? std::strerror(errno) : "the write failed";
    return false;
  }
  return true;
}

}  // namespace record
