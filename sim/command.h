// Reading the operator's command lines and the program's options: words and numbers, checked, never
// trusted (a line may hold anything a terminal or a pipe can carry).
//
//   Words        a line split at blanks and tabs
//   ParseCount   a decimal number within bounds
//   ParseByte    one byte in hex: "7A", "7Ah", "0x7A"
//   ParseValue   one byte as a decimal number, or in hex with "0x" or "h"
//   ParseHex     bytes in hex, blanks allowed between them ("5A 4E 26" or "5A4E26")
//   ParseOnOff   "on" or "off"
//   Printable    a word as it can be shown back: bytes outside printable ASCII become '?', cut at 40
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame.h"

namespace sim {

std::vector<std::string> Words(std::string_view line);
std::optional<long> ParseCount(std::string_view text, long min, long max);
std::optional<std::uint8_t> ParseByte(std::string_view text);
std::optional<std::uint8_t> ParseValue(std::string_view text);
std::optional<Bytes> ParseHex(std::string_view text);
std::optional<bool> ParseOnOff(std::string_view text);
std::string Printable(std::string_view text);

}  // namespace sim
