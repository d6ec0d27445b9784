// Fuzz target: the network port's protocol reader (Telnet with the COM-PORT-OPTION, rfc2217.h) over
// any stream a server, or anything that answers on its port, may send.
//
// Besides what the sanitizers catch, each input is checked against what the reader promises:
//  - the stream cut into reads anywhere reads as it does whole: the same serial bytes, the same
//    replies, the same agreement on the option and the same answers (a command, a doubled FFh or a
//    subnegotiation split across two reads is no different);
//  - the replies are whole negotiations (IAC, a verb, an option), at most one for each the server sent;
//  - no more serial bytes come out than went in, and serial bytes escaped and read again are the same.
//
// Input, front to back: one byte that seeds where the reads are cut (each read 1 to 16 bytes), then
// the server's stream.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "rfc2217.h"

namespace {

using comm::rfc2217::Bytes;
using comm::rfc2217::Telnet;

struct Heard {
  Bytes data, reply;
  Telnet::Agreement comPort;
  std::optional<Bytes> answers[6];
};

Heard Read(const std::uint8_t* stream, std::size_t size, std::uint8_t seed) {
  Telnet telnet;
  telnet.Start();
  Heard heard;
  std::uint32_t state = seed;
  std::size_t at = 0;
  while (at < size) {
    std::size_t n = size - at;
    if (seed != 0) {
      state = state * 1103515245u + 12345u;
      n = std::min<std::size_t>(n, 1 + (state >> 16) % 16);
    }
    telnet.Take(stream + at, n, heard.data, heard.reply);
    at += n;
  }
  heard.comPort = telnet.ComPort();
  for (std::uint8_t code = 1; code <= 5; ++code) heard.answers[code] = telnet.Answer(code);
  return heard;
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t seed = data[0];
  const std::uint8_t* stream = data + 1;
  const std::size_t length = size - 1;

  const Heard whole = Read(stream, length, 0);
  const Heard cut = Read(stream, length, seed == 0 ? 1 : seed);
  Check(cut.data == whole.data);
  Check(cut.reply == whole.reply);
  Check(cut.comPort == whole.comPort);
  for (std::uint8_t code = 1; code <= 5; ++code) Check(cut.answers[code] == whole.answers[code]);

  Check(whole.data.size() <= length);
  Check(whole.reply.size() % 3 == 0 && whole.reply.size() <= length);
  for (std::size_t i = 0; i < whole.reply.size(); i += 3)
    Check(whole.reply[i] == comm::rfc2217::kIac && whole.reply[i + 1] >= comm::rfc2217::kWill &&
          whole.reply[i + 1] <= comm::rfc2217::kDont);

  Bytes escaped;
  Telnet::Escape(whole.data.data(), whole.data.size(), escaped);
  Telnet again;
  Bytes serial, reply;
  again.Take(escaped.data(), escaped.size(), serial, reply);
  Check(serial == whole.data);
  Check(reply.empty());
  return 0;
}
