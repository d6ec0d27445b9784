// ID-003 frames as the simulated device sees them: SYNC FCh, LNG (the whole frame's length, SYNC and
// check bytes included), a command or status byte, optional data, and CRC-16/KERMIT over everything
// before it, low byte first.
//
//   Kermit      CRC-16/KERMIT of a byte range (polynomial 1021h reflected = 8408h, initial 0, no final xor)
//   MakeFrame   closes a frame: FC, LNG, the given bytes, check bytes
//   CheckOk     whether a complete frame's last two bytes are the check value of the others
//   Hex         bytes as upper-case hex pairs separated by blanks ("FC 05 11 27 56")
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kSync = 0xFC;
constexpr std::size_t kMinFrame = 5;    // FC, LNG, command, two check bytes
constexpr std::size_t kMaxFrame = 255;  // LNG is one byte

std::uint16_t Kermit(const std::uint8_t* data, std::size_t n);
// The body is the command or status byte and its data; at most kMaxFrame - 4 bytes.
Bytes MakeFrame(const Bytes& body);
bool CheckOk(const Bytes& frame);
std::string Hex(const std::uint8_t* data, std::size_t n);
inline std::string Hex(const Bytes& bytes) { return Hex(bytes.data(), bytes.size()); }

}  // namespace sim
