// A capture file in the pcapng format, as Wireshark and tshark read it: one packet a frame of the line.
//
// A file is opened for appending (never truncated), as the record's files are, and each open begins a
// section of its own (a Section Header Block): a file that held a capture holds two after a second run,
// which the readers take. The interfaces come next, one Interface Description Block each, with its name
// and a microsecond time resolution, of link type 147 (LINKTYPE_USER0, the one left for private
// protocols, which the ID-003 dissector claims); then the packets, one Enhanced Packet Block each:
// the interface, the time since 1970 in microseconds, the bytes, the direction in the flags (01
// inbound, 10 outbound) with the link-layer error bits a damaged frame sets (24: a bad check, 26: too
// short), and a comment. Every block is written whole and handed to the system at once, so a killed
// program leaves a file that reads up to its last packet. All fields are little-endian.
//
// Every write is checked: the first that fails is kept with the system's reason and nothing more is
// written, as with RecordFile.
//
//   PcapngFile  Open (the reason when it cannot or must not: a device path is refused), AddInterface,
//               Write one packet, Failure
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace record {

class PcapngFile {
 public:
  enum class Way : std::uint32_t { Inbound = 1, Outbound = 2 };
  static constexpr std::uint32_t kBadCheck = 1u << 24;
  static constexpr std::uint32_t kTooShort = 1u << 26;
  static constexpr std::uint16_t kLinkType = 147;

  PcapngFile() = default;
  ~PcapngFile();
  PcapngFile(const PcapngFile&) = delete;
  PcapngFile& operator=(const PcapngFile&) = delete;

  // Opens `path` for appending and writes the section's header; false with the reason.
  bool Open(const std::string& path, std::string& reason);
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }
  // The interface's number for Write; its name shows as the capture's interface.
  int AddInterface(const std::string& name);
  // One packet; `errors` ORs the link-layer error bits above; an empty comment is left out.
  bool Write(int interface, std::chrono::system_clock::time_point when, const unsigned char* bytes,
             std::size_t count, Way way, std::uint32_t errors, const std::string& comment);
  const std::string& Failure() const { return failure_; }

 private:
  bool Block(std::uint32_t type, const std::vector<unsigned char>& body);

  std::FILE* file_ = nullptr;
  std::string path_;
  int interfaces_ = 0;
  std::string failure_;
};

}  // namespace record
