#include "decode/tally.h"

#include <cstdio>

namespace decode {

namespace {

constexpr Byte kEscrow = 0x13, kStacked = 0x16, kRejected = 0x17, kReturned = 0x18, kFailure = 0x49;

std::string TwoDigits(const char* format, int value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> Counts::Lines() const {
  std::vector<std::pair<std::string, std::string>> lines = {{"bills.escrowed", std::to_string(escrowed)},
                                                            {"bills.stacked", std::to_string(stacked)}};
  for (int channel = 1; channel <= answer::kChannelCount; ++channel) {
    if (const int count = stackedOnChannel[channel - 1]; count > 0)
      lines.emplace_back("bills.stacked.channel." + TwoDigits("%02d", channel), std::to_string(count));
  }
  lines.emplace_back("bills.returned", std::to_string(returned));
  lines.emplace_back("bills.rejected", std::to_string(rejected));
  for (const auto& [reason, count] : rejects)
    lines.emplace_back("rejects." + TwoDigits("%02X", reason), std::to_string(count));
  for (const auto& [detail, count] : failures)
    lines.emplace_back("failures." + TwoDigits("%02X", detail), std::to_string(count));
  return lines;
}

void Tally::Hear(const AnswerRow& row) {
  const bool again = row.code == lastCode_ && row.detail == lastDetail_;
  lastCode_ = row.code;
  lastDetail_ = row.detail;
  if (again) return;
  switch (row.code) {
    case kEscrow:
      ++counts_.escrowed;
      escrowChannel_ = row.detail - kFirstEscrowCode + 1;
      break;
    case kStacked:
      if (escrowChannel_ == 0) break;
      ++counts_.stacked;
      ++counts_.stackedOnChannel[escrowChannel_ - 1];
      escrowChannel_ = 0;
      break;
    case kReturned:
      ++counts_.returned;
      escrowChannel_ = 0;
      break;
    case kRejected:
      ++counts_.rejected;
      ++counts_.rejects[row.detail];
      escrowChannel_ = 0;
      break;
    case kFailure: ++counts_.failures[row.detail]; break;
    default: break;
  }
}

}  // namespace decode
