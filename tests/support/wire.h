// Test kit: the wire as the tests write and read it, header-only and free of any system call, so the
// native suites, the Wine suites and the benchmarks share it.
//
//   Bytes       bytes on the line
//   Kermit      CRC-16/KERMIT (polynomial 1021h reflected = 8408h, initial 0, no final xor), computed
//               here on its own: the tool has none and the simulator keeps its own
//   Frame       closes a frame: FCh, LNG (the whole frame's length), the command or status byte and its
//               data, the check value low byte first
//   CheckOk     whether a whole frame's last two bytes are the check value of the others
//   TakeFrame   the first whole frame at the front of a byte stream, bytes before its FCh dropped
//   Hex         bytes as upper-case pairs between blanks ("FC 05 11 27 56"); HexByte one pair ("7A")
//   Unhex       the same text back to bytes (pairs separated by blanks; a longer run keeps its last pair)
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kSync = 0xFC;
constexpr std::size_t kMinFrame = 5;  // FCh, LNG, a command or status byte, two check bytes

inline std::uint16_t Kermit(const std::uint8_t* data, std::size_t n) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit)
      crc =
          (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : static_cast<std::uint16_t>(crc >> 1);
  }
  return crc;
}
inline std::uint16_t Kermit(const Bytes& bytes) { return Kermit(bytes.data(), bytes.size()); }

inline Bytes Frame(const Bytes& body) {
  Bytes frame;
  frame.reserve(body.size() + 4);
  frame.push_back(kSync);
  frame.push_back(static_cast<std::uint8_t>(body.size() + 4));
  for (const std::uint8_t b : body) frame.push_back(b);
  const std::uint16_t crc = Kermit(frame);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}
inline Bytes Frame(std::initializer_list<std::uint8_t> body) { return Frame(Bytes(body)); }

inline bool CheckOk(const Bytes& frame) {
  if (frame.size() < kMinFrame) return false;
  const std::uint16_t crc = Kermit(frame.data(), frame.size() - 2);
  return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

// Takes the first whole frame (by its LNG) off the front of `pending`, dropping what comes before its
// FCh, and an FCh whose LNG is below 5; nothing while the frame is still incomplete.
inline std::optional<Bytes> TakeFrame(Bytes& pending) {
  for (;;) {
    std::size_t sync = 0;
    while (sync < pending.size() && pending[sync] != kSync) ++sync;
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(sync));
    if (pending.size() < 2) return std::nullopt;
    if (pending[1] < kMinFrame) {
      pending.erase(pending.begin());
      continue;
    }
    if (pending.size() < pending[1]) return std::nullopt;
    Bytes frame(pending.begin(), pending.begin() + pending[1]);
    pending.erase(pending.begin(), pending.begin() + pending[1]);
    return frame;
  }
}

inline std::string HexByte(std::uint8_t b) {
  const char* digits = "0123456789ABCDEF";
  return {digits[b >> 4], digits[b & 15]};
}

inline std::string Hex(const std::uint8_t* data, std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += (i ? " " : "") + HexByte(data[i]);
  return text;
}
inline std::string Hex(const Bytes& bytes) { return Hex(bytes.data(), bytes.size()); }

inline Bytes Unhex(std::string_view text) {
  Bytes bytes;
  int value = -1;  // the pair being read, -1 between pairs
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
    if (digit >= 0) {
      value = (value < 0 ? 0 : value * 16 % 256) + digit;
    } else if (value >= 0) {
      bytes.push_back(static_cast<std::uint8_t>(value));
      value = -1;
    }
  }
  if (value >= 0) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

}  // namespace wire
