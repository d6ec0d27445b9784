// What the statuses the decoder acted on add up to: the bills a run saw and how each ended, the
// rejections by their reason and the failures by their detail.
//
// The tally hears the rows the decoder acts on (HearRows), never the log's texts. A bill is escrowed on
// 13h, its channel from the escrow code (61h is channel 1, 68h channel 8); it is stacked on the 16h that
// follows its escrow, returned on 18h, rejected on 17h with its reason; a failure 49h counts its detail.
// A 16h with no bill in escrow stacks no bill the tally knows of, and counts nothing.
//
// The device reports a status on every poll until it moves on, and the decoder acts only when the
// answer changed; but an answer it has no row for (a damaged one, noise before a frame) between two
// equal answers, or the rows scanned on after an acknowledgement, make it act on the same status again.
// A status acted on again with no other status acted on between is the same one still reported, and
// counts once.
//
//   Counts  the numbers; Lines the named counts, in the order the report and the summary give them
//   Tally   Hear a row the decoder acted on; the counts so far
#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "decode/decoder.h"

namespace decode {

inline constexpr Byte kFirstEscrowCode = 0x61;  // channel 1

struct Counts {
  int escrowed = 0;
  int stacked = 0;
  std::array<int, answer::kChannelCount> stackedOnChannel{};  // [0] is channel 1
  int returned = 0;
  int rejected = 0;
  std::map<int, int> rejects;   // a reason code (17h's second byte) and its count
  std::map<int, int> failures;  // a failure detail (49h's second byte) and its count

  // "bills.escrowed", "bills.stacked", "bills.stacked.channel.NN" for each channel that stacked a
  // bill, "bills.returned", "bills.rejected", "rejects.XX" and "failures.XX" (the code in hex) for each
  // code counted; each with its number.
  std::vector<std::pair<std::string, std::string>> Lines() const;
};

class Tally {
 public:
  void Hear(const AnswerRow& row);
  const Counts& Now() const { return counts_; }

 private:
  Counts counts_;
  int escrowChannel_ = 0;  // the bill in escrow: its channel 1 to 8, 0 while none is
  Byte lastCode_ = 0;      // the status acted on last, and its second byte as its row tests it
  int lastDetail_ = kAnyDetail;
};

}  // namespace decode
