// The answer decoder: every exchange ends here.
//
// ReceiveAndDecode receives the device's answer into the exchange buffer and compares it, as a
// length-prefixed string, with the answer received last. When it differs, every row of the answer
// table is tested in order (a match does not end the scan) and each matching row's line is appended
// to the log. The Vend valid row then acknowledges at once: AckFrame goes out, the buffer is cleared,
// and a nested run receives and decodes the device's reply before the outer scan goes on with the
// rows after it, on the buffer as the nested run left it. Last, the buffer's length-prefixed content
// becomes the previous answer, whether the table was scanned or not.
//
// No answer is validated: L is byte 0, and only bytes 2 and 3 select a row. A row that tests byte 2
// needs L >= 2, one that also tests byte 3 needs L >= 3.
//
// Whoever wants to know which statuses the decoder acted on (the client's count of bills) hears each
// matching row as its line is logged, before an acknowledgement goes out. Hearing changes nothing on the
// wire or in the log.
//
//   AnswerTable       the 55 rows: codes in, line out
//   ReceiveAndDecode  one receive and its decoding, with the acknowledgement's nested runs
//   HearRows          hear every row the decoder acts on, for as long as the subscription is held
#pragma once

#include <array>
#include <functional>

#include "base/listeners.h"

#include "link/link.h"
#include "platform/forms/lines.h"

namespace decode {

inline constexpr int kAnyDetail = -1;

struct AnswerRow {
  Byte code;         // byte 2
  int detail;        // byte 3, or kAnyDetail when byte 3 is not tested
  const char* line;  // UTF-8
  bool acknowledge;  // Vend valid: acknowledge and decode the reply at once
};

extern const std::array<AnswerRow, 55> AnswerTable;

// A device that answers every acknowledgement with a fresh Vend valid would make the runs nest
// without end. Five nested acknowledgements cover every sound exchange (one is the rule; a device
// that missed an acknowledgement on a noisy line repeats Vend valid once or twice) and hold the
// window for at most (1 + 5) receives of 65 ms, well under a second. The deepest run still logs
// the Vend valid line but does not acknowledge it again; the device's next status poll goes on.
inline constexpr int kMaxAckNesting = 5;

void ReceiveAndDecode(TLinkState& link, TStrings& log);

// The listeners are the process's, as the line's taps are: on the window's thread only.
using RowHeard = std::function<void(const AnswerRow& row)>;
base::Subscription HearRows(RowHeard listener);

}  // namespace decode
