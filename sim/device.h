// The validator itself: what it reports and how it answers each command, with no I/O.
//
// The device is polled. It answers a status request (11h) with its current status and moves on along
// the road of a bill only as it is polled: each passing status (Initialize, Accepting, Stacking, Stacked,
// Returning, a reject) is reported for a fixed number of polls, so a host sees every one of them however
// slowly it polls. Escrow and Holding wait for the host's decision, Vend valid for its acknowledgement.
//
//   Answer        the answer to a sound frame from the host; nothing for an acknowledgement (50h)
//   AnswerDamaged the answer to a frame whose check bytes are wrong: Communication error (4Ah)
//   Insert        a bill on channel 1..8 enters; Reject runs one through Accepting into reject 17h
//   Fail, Force   a failure 49h with its detail, or any status code (with an optional second byte)
//   Clear         back to Idling (or Inhibit while inhibited), the bill forgotten
//   Assume        take up the story where a status frame leaves it (a replay handing over to the model):
//                 the phase that reports it, the bill's channel or reason from its second byte; a bill
//                 still being accepted ends as `outcome` says (an escrow or a reject status), else on
//                 channel 1
//   Describe      the current status in words, for the operator
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "frame.h"

namespace sim {

struct Identity {
  Bytes version;   // software version text, answer offsets 3 onwards (the host shows 41 bytes)
  Bytes boot;      // boot version text, offsets 3 to 6
  Bytes currency;  // eight 4-byte entries: escrow code, country code, value, power of ten
  // An eight-denomination validator: 10, 20, 50, 100, 200, 500, 1000 and 2000 (value x 10^1).
  static Identity Defaults();
};

// Status and command codes this device knows.
namespace code {
constexpr std::uint8_t kIdling = 0x11, kAccepting = 0x12, kEscrow = 0x13, kStacking = 0x14, kVendValid = 0x15,
                       kStacked = 0x16, kRejecting = 0x17, kReturning = 0x18, kHolding = 0x19,
                       kInhibit = 0x1A, kInitialize = 0x1B, kPowerUp = 0x40, kFailure = 0x49,
                       kCommError = 0x4A, kInvalidCommand = 0x4B, kAck = 0x50;
constexpr std::uint8_t kStatusRequest = 0x11, kReset = 0x40, kStack1 = 0x41, kStack2 = 0x42, kReturn = 0x43,
                       kHold = 0x44, kWait = 0x45, kVersion = 0x88, kBootVersion = 0x89,
                       kCurrencyAssign = 0x8A, kSetInhibit = 0xC3;
constexpr std::uint8_t kEscrowBase = 0x60;     // escrow code of channel k is 60h + k
constexpr std::uint8_t kRejectInhibit = 0x79;  // return by inhibit
}  // namespace code

class Device {
 public:
  // How many polls each passing status lasts.
  static constexpr int kInitializePolls = 2, kAcceptingPolls = 2, kStackingPolls = 2, kStackedPolls = 1,
                       kReturningPolls = 2, kRejectingPolls = 3;

  explicit Device(Identity identity) : identity_(std::move(identity)) {}

  std::optional<Bytes> Answer(const Bytes& frame);
  Bytes AnswerDamaged() const { return MakeFrame({code::kCommError}); }

  // Operator actions: an empty string when taken, otherwise why not.
  std::string Insert(int channel);
  std::string Reject(std::uint8_t reason);
  void Fail(std::uint8_t detail) { Force(code::kFailure, detail); }
  // Codes 13h, 17h and 49h carry a second byte; without one they get 61h, 71h and A2h.
  void Force(std::uint8_t status, std::optional<std::uint8_t> detail);
  void Clear() { Enter(Phase::kReady); }
  void Assume(const Bytes& status, bool inhibited, const std::optional<Bytes>& outcome = std::nullopt);
  void SetAckLoop(bool on) { ackLoop_ = on; }

  Bytes StatusFrame() const;
  std::string Describe() const;
  bool Inhibited() const { return inhibited_; }

 private:
  enum class Phase {
    kPowerUp,
    kInitialize,
    kReady,
    kAccepting,
    kEscrow,
    kHolding,
    kStacking,
    kVendValid,
    kStacked,
    kReturning,
    kRejecting,
    kForced
  };
  void Enter(Phase phase);
  void Polled();
  bool BillInEscrow() const { return phase_ == Phase::kEscrow || phase_ == Phase::kHolding; }

  Identity identity_;
  Phase phase_ = Phase::kPowerUp;
  int pollsLeft_ = 0;  // for a passing status: polls until the next one
  bool inhibited_ = true;
  bool ackLoop_ = false;
  int channel_ = 0;
  std::optional<std::uint8_t> rejectReason_;  // the bill being accepted ends in this reject
  std::uint8_t forced_ = 0;
  std::optional<std::uint8_t> forcedDetail_;
};

}  // namespace sim
