// The ID-003 frames the tool sends, and the positions of an answer that it reads.
//
// A frame is SYNC (FCh), LNG (length of the whole frame), CMD, optional data, and a CRC-16/KERMIT
// check value over everything before it, low byte first. The tool never builds a frame: each one is
// stored whole, check bytes included, in length-prefixed form (one byte holding the frame's length,
// then the frame), which is the form SendFrame copies into the exchange buffer.
//
//   FrameByName  the stored frame of that name, or nullptr
//   kAllFrames   every stored frame with its name, for whoever must walk them all
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

using Byte = std::uint8_t;

// One stored frame in length-prefixed form: bytes[0] is the frame length n (5 or 6), bytes[1..n] the frame.
struct StoredFrame {
  Byte bytes[7];
  constexpr Byte Length() const { return bytes[0]; }
  constexpr const Byte* Frame() const { return bytes + 1; }
};

inline constexpr StoredFrame StatusRequest{{5, 0xFC, 0x05, 0x11, 0x27, 0x56}};
inline constexpr StoredFrame ResetFrame{{5, 0xFC, 0x05, 0x40, 0x2B, 0x15}};
inline constexpr StoredFrame VersionRequest{{5, 0xFC, 0x05, 0x88, 0x6F, 0x5F}};
inline constexpr StoredFrame BootVersionRequest{{5, 0xFC, 0x05, 0x89, 0xE6, 0x4E}};
inline constexpr StoredFrame CurrencyAssignRequest{{5, 0xFC, 0x05, 0x8A, 0x7D, 0x7C}};
inline constexpr StoredFrame InhibitOffFrame{{6, 0xFC, 0x06, 0xC3, 0x00, 0x04, 0xD6}};
// Inhibit on carries FFh: the device treats any data other than 00h as "inhibit".
inline constexpr StoredFrame InhibitOnFrame{{6, 0xFC, 0x06, 0xC3, 0xFF, 0x7C, 0xD9}};
inline constexpr StoredFrame Stack1Frame{{5, 0xFC, 0x05, 0x41, 0xA2, 0x04}};
inline constexpr StoredFrame Stack2Frame{{5, 0xFC, 0x05, 0x42, 0x39, 0x36}};
inline constexpr StoredFrame ReturnFrame{{5, 0xFC, 0x05, 0x43, 0xB0, 0x27}};
inline constexpr StoredFrame HoldFrame{{5, 0xFC, 0x05, 0x44, 0x0F, 0x53}};
inline constexpr StoredFrame WaitFrame{{5, 0xFC, 0x05, 0x45, 0x86, 0x42}};
inline constexpr StoredFrame AckFrame{{5, 0xFC, 0x05, 0x50, 0xAA, 0x05}};

struct NamedFrame {
  std::string_view name;
  const StoredFrame* frame;
};

inline constexpr std::array<NamedFrame, 13> kAllFrames{{
    {"StatusRequest", &StatusRequest},
    {"ResetFrame", &ResetFrame},
    {"VersionRequest", &VersionRequest},
    {"BootVersionRequest", &BootVersionRequest},
    {"CurrencyAssignRequest", &CurrencyAssignRequest},
    {"InhibitOffFrame", &InhibitOffFrame},
    {"InhibitOnFrame", &InhibitOnFrame},
    {"Stack1Frame", &Stack1Frame},
    {"Stack2Frame", &Stack2Frame},
    {"ReturnFrame", &ReturnFrame},
    {"HoldFrame", &HoldFrame},
    {"WaitFrame", &WaitFrame},
    {"AckFrame", &AckFrame},
}};

const StoredFrame* FrameByName(std::string_view name);

// Positions in an answer, counted from the first byte received (SYNC in a sound answer). They are
// also the content positions of the exchange buffer's length-prefixed view.
// clang-format off
namespace answer {
inline constexpr int kStatusCode = 2;        // status code or echoed command code
inline constexpr int kSecondCode = 3;        // escrow code (13h), reject reason (17h), failure detail (49h)
inline constexpr int kVersionFirst = 3;      // software version text, answer to 88h: positions 3 to 43
inline constexpr int kVersionLast = 43;
inline constexpr int kBootVersionFirst = 3;  // boot version text, answer to 89h: positions 3 to 6
inline constexpr int kBootVersionLast = 6;
inline constexpr int kChannelCount = 8;      // answer to 8Ah: eight 4-byte entries from position 3,
inline constexpr int kChannelStride = 4;     // the third byte of each is the channel's value / 10
inline constexpr int kFirstChannelValue = 5;
// Position of channel k (1 to 8): 5, 9, 13, ... 33.
constexpr int ChannelValue(int k) { return 1 + kChannelStride * k; }
// clang-format on
}  // namespace answer
