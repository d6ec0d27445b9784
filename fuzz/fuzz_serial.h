// A kind of port for the fuzz targets only, the one row of their list of port kinds (port_kind.h).
//
// The decoder and the connection sequence are fuzzed through their real code, the port table
// included, down to the seam where the table calls a kind of port; there this file stands in for the
// port. ReadFile
// hands out the next receive the fuzzer scripted (at most the count asked for, landing from byte 0 of
// the caller's buffer and leaving the rest as it was), WriteFile records what the host sent, and Sleep
// returns at once, so that the 65 ms pause before every receive and the second of a connect cost
// nothing and a target runs thousands of exchanges a second. The production build never links this
// file: there the kinds are platform/comm/posix's.
//
//   fuzzport::Reset       forget everything; the next open opens the one fake port
//   fuzzport::Queue       script the bytes that arrive just before the next read; a read takes at most
//                         the count it asks for, and what it leaves waits at the head of the line
//   fuzzport::Unread      bytes that arrived and no read has taken yet
//   fuzzport::Reads       what each ReadFile on the open port handed out, in order
//   fuzzport::Writes      every write, in order
//   fuzzport::LargestAsk  the largest count a ReadFile asked for
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "port_kind.h"

namespace fuzzport {

using Chunk = std::vector<std::uint8_t>;

void Reset();
void Queue(Chunk bytes);
std::size_t Unread();
const std::vector<Chunk>& Reads();
const std::vector<Chunk>& Writes();
DWORD LargestAsk();

}  // namespace fuzzport
