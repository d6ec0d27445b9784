// Test kit: the frames the tool sends, as hex text the way the traces show them ("FC 05 11 27 56"),
// each made here by the wire kit (wire.h) from its command byte and data, never copied from the tool's
// stored frames. Header-only, for every suite (the Wine ones too).
//
//   kStatus, kReset, ...  one frame each: the status request, the commands, the acknowledgement
//   kConnect              what Connect sends after its first status request, in order
#pragma once

#include <string>
#include <vector>

#include "wire.h"

namespace hostframe {

inline std::string Of(std::initializer_list<std::uint8_t> body) { return wire::Hex(wire::Frame(body)); }

inline const std::string kStatus = Of({0x11});
inline const std::string kReset = Of({0x40});
inline const std::string kStack1 = Of({0x41});
inline const std::string kStack2 = Of({0x42});
inline const std::string kReturn = Of({0x43});
inline const std::string kHold = Of({0x44});
inline const std::string kWait = Of({0x45});
inline const std::string kAck = Of({0x50});
inline const std::string kVersion = Of({0x88});
inline const std::string kBootVersion = Of({0x89});
inline const std::string kCurrencyAssign = Of({0x8A});
inline const std::string kInhibitOff = Of({0xC3, 0x00});
inline const std::string kInhibitOn = Of({0xC3, 0xFF});

inline const std::vector<std::string> kConnect = {kReset, kVersion, kBootVersion, kCurrencyAssign,
                                                  kInhibitOff};

}  // namespace hostframe
