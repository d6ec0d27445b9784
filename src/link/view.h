// The length-prefixed view of a 256-byte buffer: byte 0 is the length L, content positions 1 to L are
// bytes 1 to L, and bytes after L take no part. A received answer lands from byte 0, so its SYNC byte
// FCh reads as the length 252 and content position i is answer byte i.
//
//   Length    L, byte 0
//   Has(i)    whether content position i exists (1 <= i <= L)
//   At(i)     the byte at content position i (only where Has(i))
//   Piece     positions i to min(i + m - 1, L); a start below 1 counts as 1, a negative count as 0
//   ==        equal lengths and equal positions 1 to L
//   CopyTo    bytes 0 to L into another buffer; what lies beyond L there stays
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "link/frames.h"

class LpView {
 public:
  explicit LpView(const Byte* buffer) : buffer_(buffer) {}

  int Length() const { return buffer_[0]; }
  bool Has(int position) const { return position >= 1 && position <= Length(); }
  Byte At(int position) const { return buffer_[position]; }

  std::string Piece(int start, int count) const {
    start = std::max(start, 1);
    count = std::max(count, 0);
    if (start > Length() || count == 0) return {};
    const int last = std::min(start + count - 1, Length());
    return std::string(reinterpret_cast<const char*>(buffer_ + start),
                       static_cast<std::size_t>(last - start + 1));
  }

  friend bool operator==(const LpView& a, const LpView& b) {
    return a.Length() == b.Length() && std::memcmp(a.buffer_ + 1, b.buffer_ + 1, a.Length()) == 0;
  }

  void CopyTo(Byte* destination) const {
    std::memmove(destination, buffer_, static_cast<std::size_t>(Length()) + 1);
  }

 private:
  const Byte* buffer_;
};
