// Fuzz target: the answer decoder over arbitrary sequences of receives.
//
// The real device link and decoder run, down to the serial operations, which fuzz_serial.cpp replaces
// (ReadFile hands out the fuzzer's bytes, Sleep returns at once). Each input is a list of exchanges,
// each of the three patterns the tool uses (plus a bare receive), with the bytes that arrive before
// each read; a receive takes at most 255 of them, lands them from byte 0 on whatever the buffer held,
// and leaves the rest on the line for the next one. A receive whose read begins a frame that is not
// whole reads once more for the missing bytes (the next arrival stands for what came during the
// wait). A Vend valid answer makes the decoder acknowledge and nest, so its SendFrame, clear and
// nested receive run too, as deep as the answers drive them.
//
// Besides what the sanitizers catch, each exchange is checked against a model of the decoder written
// here from its description, fed with exactly what each read handed out: the same reads in the same
// order, the same frames written, the same log lines, and the same 256 bytes of exchange buffer and
// previous answer afterwards. Bad answers are read, never rejected, and this pins that behaviour.
//
// Input, front to back:
//   flags            bit 0: the next 256 bytes are the exchange buffer's first contents;
//                    bit 1: the next 256 bytes are the previous answer's
//   then, until the input ends, one exchange:
//     op             bits 0-1 the pattern: 0 send, clear, receive; 1 send, receive, clear;
//                    2 send, receive, (read the version text), clear; 3 a bare receive;
//                    bits 2-7 the stored frame sent, counted modulo the 13 frames
//     count          arrivals queued before the exchange, modulo 8
//     per arrival    its length (0 to 255), then that many bytes: what comes in before one read
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "fuzz_input.h"
#include "fuzz_serial.h"
#include "link/link.h"
#include "ui/MUnit.h"

namespace {

using Chunk = fuzzport::Chunk;

[[noreturn]] void Finding(const char* what, std::size_t exchange) {
  std::fprintf(stderr, "decoder_fuzz: exchange %zu: %s\n", exchange, what);
  std::abort();
}

// The decoder as its description reads, kept apart from decode/decoder.cpp on purpose.
struct Model {
  Byte buffer[256]{};
  Byte previous[256]{};
  std::vector<std::string> log;
  std::vector<Chunk> writes;
  const std::vector<Chunk>* reads = nullptr;
  std::size_t nextRead = 0;
  bool ranOut = false;
  bool overread = false;  // a frame's rest took more than the frame was missing

  void Send(const StoredFrame& frame) {
    const Byte n = frame.bytes[0];
    std::memcpy(buffer, frame.bytes, n + 1u);
    writes.emplace_back(buffer + 1, buffer + 1 + n);
  }
  void Clear() { std::memset(buffer, 0, sizeof buffer); }

  void ReceiveAndDecode(int depth) {
    if (nextRead >= reads->size()) {
      ranOut = true;
      return;
    }
    const Chunk& got = (*reads)[nextRead++];
    std::copy(got.begin(), got.end(), buffer);
    // A read that begins a frame (FCh, a length byte of 5 or more) with fewer bytes than that length
    // says is followed by one more read for the missing bytes, landing right after them.
    const std::size_t received = got.size();
    if (received >= 2 && buffer[0] == 0xFC && buffer[1] >= 5 && buffer[1] > received) {
      if (nextRead >= reads->size()) {
        ranOut = true;
        return;
      }
      const Chunk& rest = (*reads)[nextRead++];
      if (rest.size() > buffer[1] - received) overread = true;
      std::copy(rest.begin(), rest.end(), buffer + received);
    }
    const bool same = buffer[0] == previous[0] && std::memcmp(buffer + 1, previous + 1, buffer[0]) == 0;
    if (!same) {
      for (const decode::AnswerRow& row : decode::AnswerTable) {
        const int length = buffer[0];
        const bool match = row.detail == decode::kAnyDetail
                               ? length >= 2 && buffer[2] == row.code
                               : length >= 3 && buffer[2] == row.code && buffer[3] == row.detail;
        if (!match) continue;
        log.emplace_back(row.line);
        if (row.acknowledge && depth < decode::kMaxAckNesting) {
          Send(AckFrame);
          Clear();
          ReceiveAndDecode(depth + 1);
        }
      }
    }
    std::memcpy(previous, buffer, buffer[0] + 1u);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  fuzzport::Reset();
  TLinkState link{};
  if (!devlink::OpenPort(link, "COM1").opened) Finding("the fuzz port did not open", 0);
  TStrings log;
  Model model;
  model.reads = &fuzzport::Reads();

  const Byte flags = in.Byte();
  if (flags & 1) {
    const Chunk first = in.Take(256);
    std::copy(first.begin(), first.end(), link.ExchangeBuffer);
    std::copy(first.begin(), first.end(), model.buffer);
  }
  if (flags & 2) {
    const Chunk first = in.Take(256);
    std::copy(first.begin(), first.end(), link.PreviousAnswer);
    std::copy(first.begin(), first.end(), model.previous);
  }

  for (std::size_t exchange = 1; !in.Empty(); ++exchange) {
    const Byte op = in.Byte();
    const StoredFrame& frame = *kAllFrames[(op >> 2) % kAllFrames.size()].frame;
    const int arrivals = in.Byte() % 8;
    for (int i = 0; i < arrivals; ++i) fuzzport::Queue(in.Take(in.Byte()));

    const std::size_t readsBefore = fuzzport::Reads().size();
    const std::size_t linesBefore = static_cast<std::size_t>(log.Count());
    const std::size_t writesBefore = fuzzport::Writes().size();
    switch (op & 3) {
      case 0:
        devlink::SendFrame(link, frame);
        devlink::ClearBuffer(link);
        decode::ReceiveAndDecode(link, log);
        model.Send(frame);
        model.Clear();
        model.ReceiveAndDecode(0);
        break;
      case 1:
        devlink::SendFrame(link, frame);
        decode::ReceiveAndDecode(link, log);
        devlink::ClearBuffer(link);
        model.Send(frame);
        model.ReceiveAndDecode(0);
        model.Clear();
        break;
      case 2: {
        devlink::SendFrame(link, frame);
        decode::ReceiveAndDecode(link, log);
        const std::string version =
            VersionText(link.ExchangeBuffer, answer::kVersionFirst, answer::kVersionLast);
        if (version.find('\0') != std::string::npos) Finding("a version text holds a zero byte", exchange);
        devlink::ClearBuffer(link);
        model.Send(frame);
        model.ReceiveAndDecode(0);
        model.Clear();
        break;
      }
      default:
        decode::ReceiveAndDecode(link, log);
        model.ReceiveAndDecode(0);
        break;
    }

    // The nesting bound: one receive, and at most one more for each acknowledgement allowed; each
    // receive reads once, or twice when it waited for the rest of a frame it had begun.
    const std::size_t reads = fuzzport::Reads().size() - readsBefore;
    if (reads < 1 || reads > 2 * (1 + static_cast<std::size_t>(decode::kMaxAckNesting)))
      Finding("the number of receives in one exchange is out of bounds", exchange);
    // Each run logs at most the row it matched and, after its nested run, one row after the Vend valid row.
    if (static_cast<std::size_t>(log.Count()) - linesBefore > 2 * reads)
      Finding("one exchange added more lines than its receives can give", exchange);
    if (model.ranOut || model.nextRead != fuzzport::Reads().size())
      Finding("the decoder read a different number of times than it should", exchange);
    if (model.overread) Finding("a frame's rest took more bytes than the frame was missing", exchange);
    if (fuzzport::LargestAsk() > devlink::kReceiveMaxBytes)
      Finding("a receive asked for more than 255 bytes", exchange);
    if (log.Lines().size() != model.log.size() ||
        !std::equal(model.log.begin() + static_cast<std::ptrdiff_t>(linesBefore), model.log.end(),
                    log.Lines().begin() + static_cast<std::ptrdiff_t>(linesBefore)))
      Finding("the log differs from what the answers give", exchange);
    const auto& writes = fuzzport::Writes();
    if (writes.size() != model.writes.size() ||
        !std::equal(model.writes.begin() + static_cast<std::ptrdiff_t>(writesBefore), model.writes.end(),
                    writes.begin() + static_cast<std::ptrdiff_t>(writesBefore)))
      Finding("the frames written differ", exchange);
    if (std::memcmp(link.ExchangeBuffer, model.buffer, 256) != 0)
      Finding("the exchange buffer differs", exchange);
    if (std::memcmp(link.PreviousAnswer, model.previous, 256) != 0)
      Finding("the previous answer differs", exchange);
  }
  devlink::ClosePort(link);
  return 0;
}
