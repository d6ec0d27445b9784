#include "device.h"

#include <cstdio>

namespace sim {

namespace {

Bytes Text(const char* text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

std::string HexByte(std::uint8_t b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

}  // namespace

Identity Identity::Defaults() {
  Identity id;
  // The version field is 41 bytes, the text padded with zeros, as devices send it.
  id.version = Text("ZNB-8(RUB)-SIM V1.23 ID003 2024-01-15");
  id.version.resize(41, 0);
  id.boot = Text("B102");
  const std::uint8_t values[8] = {1, 2, 5, 10, 20, 50, 100, 200};
  for (int k = 0; k < 8; ++k) {
    const std::uint8_t entry[4] = {static_cast<std::uint8_t>(code::kEscrowBase + 1 + k), 0x2B, values[k],
                                   0x01};
    id.currency.insert(id.currency.end(), entry, entry + 4);
  }
  return id;
}

void Device::Enter(Phase phase) {
  phase_ = phase;
  switch (phase) {
    case Phase::kInitialize: pollsLeft_ = kInitializePolls; break;
    case Phase::kAccepting: pollsLeft_ = kAcceptingPolls; break;
    case Phase::kStacking: pollsLeft_ = kStackingPolls; break;
    case Phase::kStacked: pollsLeft_ = kStackedPolls; break;
    case Phase::kReturning: pollsLeft_ = kReturningPolls; break;
    case Phase::kRejecting: pollsLeft_ = kRejectingPolls; break;
    default: pollsLeft_ = 0; break;
  }
}

void Device::Polled() {
  if (pollsLeft_ == 0 || --pollsLeft_ > 0) return;
  switch (phase_) {
    case Phase::kAccepting: Enter(rejectReason_ ? Phase::kRejecting : Phase::kEscrow); break;
    case Phase::kStacking: Enter(Phase::kVendValid); break;
    default: Enter(Phase::kReady); break;  // Initialize, Stacked, Returning, a reject
  }
}

Bytes Device::StatusFrame() const {
  switch (phase_) {
    case Phase::kPowerUp: return MakeFrame({code::kPowerUp});
    case Phase::kInitialize: return MakeFrame({code::kInitialize});
    case Phase::kReady: return MakeFrame({inhibited_ ? code::kInhibit : code::kIdling});
    case Phase::kAccepting: return MakeFrame({code::kAccepting});
    case Phase::kEscrow:
      return MakeFrame({code::kEscrow, static_cast<std::uint8_t>(code::kEscrowBase + channel_)});
    case Phase::kHolding: return MakeFrame({code::kHolding});
    case Phase::kStacking: return MakeFrame({code::kStacking});
    case Phase::kVendValid: return MakeFrame({code::kVendValid});
    case Phase::kStacked: return MakeFrame({code::kStacked});
    case Phase::kReturning: return MakeFrame({code::kReturning});
    case Phase::kRejecting:
      return MakeFrame({code::kRejecting, rejectReason_.value_or(code::kRejectInhibit)});
    case Phase::kForced:
      if (forcedDetail_) return MakeFrame({forced_, *forcedDetail_});
      return MakeFrame({forced_});
  }
  return MakeFrame({code::kIdling});
}

std::string Device::Describe() const {
  const Bytes status = StatusFrame();
  std::string text = "status " + HexByte(status[2]) + "h";
  if (status.size() == 6) text += "+" + HexByte(status[3]) + "h";
  text += inhibited_ ? ", inhibited" : ", accepting allowed";
  if (ackLoop_) text += ", ack-loop on";
  return text;
}

std::optional<Bytes> Device::Answer(const Bytes& frame) {
  const Bytes ack = MakeFrame({code::kAck});
  const Bytes invalid = MakeFrame({code::kInvalidCommand});
  if (frame.size() < kMinFrame) return invalid;
  const std::uint8_t command = frame[2];
  const std::size_t dataLength = frame.size() - kMinFrame;
  if (command == code::kSetInhibit) {
    if (dataLength != 1) return invalid;
    inhibited_ = frame[3] != 0x00;
    return MakeFrame({code::kSetInhibit, frame[3]});  // the echo
  }
  if (dataLength != 0) return invalid;
  switch (command) {
    case code::kStatusRequest: {
      Bytes status = StatusFrame();
      Polled();
      return status;
    }
    case code::kAck:
      if (ackLoop_) return MakeFrame({code::kVendValid});
      if (phase_ == Phase::kVendValid) Enter(Phase::kStacked);
      return std::nullopt;
    case code::kReset:
      inhibited_ = true;
      rejectReason_.reset();
      Enter(Phase::kInitialize);
      return ack;
    case code::kStack1:
    case code::kStack2:
      if (!BillInEscrow()) return invalid;
      Enter(Phase::kStacking);
      return ack;
    case code::kReturn:
      if (!BillInEscrow()) return invalid;
      Enter(Phase::kReturning);
      return ack;
    case code::kHold:
      if (!BillInEscrow()) return invalid;
      Enter(Phase::kHolding);
      return ack;
    case code::kWait: return ack;
    case code::kVersion: {
      Bytes body{code::kVersion};
      body.insert(body.end(), identity_.version.begin(), identity_.version.end());
      return MakeFrame(body);
    }
    case code::kBootVersion: {
      Bytes body{code::kBootVersion};
      body.insert(body.end(), identity_.boot.begin(), identity_.boot.end());
      return MakeFrame(body);
    }
    case code::kCurrencyAssign: {
      Bytes body{code::kCurrencyAssign};
      body.insert(body.end(), identity_.currency.begin(), identity_.currency.end());
      return MakeFrame(body);
    }
    default: return invalid;
  }
}

void Device::Assume(const Bytes& status, bool inhibited, const std::optional<Bytes>& outcome) {
  inhibited_ = inhibited;
  rejectReason_.reset();
  if (status.size() < kMinFrame) return Enter(Phase::kReady);
  const std::uint8_t s = status[2];
  const std::optional<std::uint8_t> second =
      status.size() > kMinFrame ? std::optional<std::uint8_t>(status[3]) : std::nullopt;
  const std::pair<std::uint8_t, Phase> phases[] = {
      {code::kPowerUp, Phase::kPowerUp},     {code::kInitialize, Phase::kInitialize},
      {code::kIdling, Phase::kReady},        {code::kInhibit, Phase::kReady},
      {code::kAccepting, Phase::kAccepting}, {code::kEscrow, Phase::kEscrow},
      {code::kStacking, Phase::kStacking},   {code::kVendValid, Phase::kVendValid},
      {code::kStacked, Phase::kStacked},     {code::kRejecting, Phase::kRejecting},
      {code::kReturning, Phase::kReturning}, {code::kHolding, Phase::kHolding}};
  for (const auto& [reported, phase] : phases) {
    if (reported != s || status.size() != kMinFrame + ((s == code::kEscrow || s == code::kRejecting) ? 1 : 0))
      continue;
    if (s == code::kIdling || s == code::kInhibit) inhibited_ = s == code::kInhibit;
    // The escrow code is kept as it came, whatever channel it names.
    channel_ = s == code::kEscrow ? *second - code::kEscrowBase : 1;
    if (s == code::kRejecting) rejectReason_ = *second;
    if (s == code::kAccepting && outcome && outcome->size() == kMinFrame + 1) {
      if ((*outcome)[2] == code::kEscrow) channel_ = (*outcome)[3] - code::kEscrowBase;
      if ((*outcome)[2] == code::kRejecting) rejectReason_ = (*outcome)[3];
    }
    return Enter(phase);
  }
  Force(s, second);
}

std::string Device::Insert(int channel) {
  if (channel < 1 || channel > 8) return "channel must be 1 to 8";
  if (phase_ != Phase::kReady) return "the device is busy (" + Describe() + ")";
  channel_ = channel;
  // An inhibited validator takes the bill in, finds it inhibited and hands it back.
  rejectReason_ = inhibited_ ? std::optional<std::uint8_t>(code::kRejectInhibit) : std::nullopt;
  Enter(Phase::kAccepting);
  return "";
}

std::string Device::Reject(std::uint8_t reason) {
  if (phase_ != Phase::kReady) return "the device is busy (" + Describe() + ")";
  channel_ = 0;
  rejectReason_ = reason;
  Enter(Phase::kAccepting);
  return "";
}

void Device::Force(std::uint8_t status, std::optional<std::uint8_t> detail) {
  if (!detail) {
    if (status == code::kEscrow) detail = 0x61;
    if (status == code::kRejecting) detail = 0x71;
    if (status == code::kFailure) detail = 0xA2;
  }
  forced_ = status;
  forcedDetail_ = detail;
  Enter(Phase::kForced);
}

}  // namespace sim
