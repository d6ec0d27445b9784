#include "frame.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

std::uint16_t Kermit(const std::uint8_t* data, std::size_t n) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
  }
  return crc;
}

Bytes MakeFrame(const Bytes& body) {
  if (body.empty() || body.size() > kMaxFrame - 4)
    throw std::length_error("frame body of " + std::to_string(body.size()) + " bytes");
  Bytes frame(body.size() + 2);
  frame[0] = kSync;
  frame[1] = static_cast<std::uint8_t>(body.size() + 4);
  std::copy(body.begin(), body.end(), frame.begin() + 2);
  const std::uint16_t crc = Kermit(frame.data(), frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

bool CheckOk(const Bytes& frame) {
  if (frame.size() < kMinFrame) return false;
  const std::uint16_t crc = Kermit(frame.data(), frame.size() - 2);
  return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

std::string Hex(const std::uint8_t* data, std::size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    if (i) text += ' ';
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 15];
  }
  return text;
}

}  // namespace sim
