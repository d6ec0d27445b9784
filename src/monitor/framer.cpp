#include "monitor/framer.h"

#include <algorithm>

namespace monitor {

std::uint16_t CheckOf(const Byte* bytes, std::size_t count) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0x8408 : crc >> 1;
  }
  return crc;
}

namespace {

// Whether bytes[at] can begin a frame as far as the bytes there tell: a SYNC, and an LNG of 5 or more
// when it has come.
bool MayBegin(const Byte* bytes, std::size_t count, std::size_t at) {
  return bytes[at] == kSync && (at + 1 >= count || bytes[at + 1] >= kMinLength);
}

bool SoundAt(const Byte* bytes, std::size_t at, std::size_t length) {
  const std::uint16_t check = CheckOf(bytes + at, length - 2);
  return bytes[at + length - 2] == (check & 0xFF) && bytes[at + length - 1] == (check >> 8);
}

}  // namespace

void Framer::Feed(const Byte* bytes, std::size_t count, Micros readAt) {
  if (count == 0) return Quiet(readAt);
  const Micros floor = std::max(last_, floor_);
  // A pause before this read longer than the line allows ends what was pending.
  const Micros first = std::max(floor, readAt - static_cast<Micros>(count - 1) * kByteMicros);
  if (silence_ > 0 && Pending() && first - last_ > silence_) Cut(true);
  for (std::size_t i = 0; i < count; ++i) {
    last_ = std::max(floor, readAt - static_cast<Micros>(count - 1 - i) * kByteMicros);
    bytes_.push_back(bytes[i]);
    stamps_.push_back(last_);
  }
  floor_ = std::max(floor_, readAt);
  Cut(false);
}

void Framer::Quiet(Micros readAt) { floor_ = std::max(floor_, readAt); }

void Framer::Silence(Micros now) {
  if (silence_ > 0 && Pending() && now - last_ > silence_) Cut(true);
}

void Framer::End() { Cut(true); }

std::vector<Piece> Framer::Take() {
  std::vector<Piece> taken;
  taken.swap(pieces_);
  return taken;
}

void Framer::Cut(bool final) {
  std::size_t used = 0;
  while (used < bytes_.size()) {
    const Byte* rest = bytes_.data() + used;
    Piece::Kind kind = Piece::Kind::Junk;
    const std::size_t length = Next(rest, bytes_.size() - used, final, kind);
    if (length == 0) break;
    Piece piece{kind, std::vector<Byte>(rest, rest + length), stamps_[used]};
    // Two runs of junk with nothing between them are one.
    if (kind == Piece::Kind::Junk && !pieces_.empty() && pieces_.back().kind == Piece::Kind::Junk &&
        pieces_.back().bytes.size() + length <= kMaxJunk)
      pieces_.back().bytes.insert(pieces_.back().bytes.end(), piece.bytes.begin(), piece.bytes.end());
    else
      pieces_.push_back(std::move(piece));
    used += length;
  }
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(used));
  stamps_.erase(stamps_.begin(), stamps_.begin() + static_cast<std::ptrdiff_t>(used));
}

// The length of the piece at the front of the n bytes b and its kind, or 0 while more bytes must come.
std::size_t Framer::Next(const Byte* b, std::size_t n, bool final, Piece::Kind& kind) {
  if (n == 0) return 0;
  if (!MayBegin(b, n, 0)) {
    std::size_t k = 1;
    while (k < n && !MayBegin(b, n, k)) ++k;
    // A run that reaches the end may go on with the next read.
    if (k == n && !final && n < kMaxJunk) return 0;
    kind = Piece::Kind::Junk;
    return std::min(k, kMaxJunk);
  }
  if (n < 2) return final ? Failed(b, n, n, Piece::Kind::Cut, final, kind) : 0;
  const std::size_t length = b[1];
  if (n < length) return final ? Failed(b, n, n, Piece::Kind::Cut, final, kind) : 0;
  if (SoundAt(b, 0, length)) {
    kind = Piece::Kind::Frame;
    return length;
  }
  return Failed(b, n, length, Piece::Kind::BadCheck, final, kind);
}

// A frame of `length` bytes at the front failed: the next SYNC inside it that begins a sound frame
// makes the bytes before it junk; without one the failed frame is a piece. 0 while a SYNC inside
// begins a frame that has not all come.
std::size_t Framer::Failed(const Byte* b, std::size_t n, std::size_t length, Piece::Kind failure, bool final,
                           Piece::Kind& kind) {
  for (std::size_t k = 1; k < length; ++k) {
    if (b[k] != kSync) continue;
    if (k + 1 >= n) {
      if (final) continue;
      return 0;
    }
    const std::size_t inner = b[k + 1];
    if (inner < kMinLength) continue;
    if (k + inner > n) {
      if (final) continue;
      return 0;
    }
    if (SoundAt(b, k, inner)) {
      kind = Piece::Kind::Junk;
      return k;
    }
  }
  kind = failure;
  return length;
}

}  // namespace monitor
