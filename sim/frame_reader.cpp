#include "frame_reader.h"

#include <algorithm>

namespace sim {

void FrameReader::Feed(const std::uint8_t* data, std::size_t n, Clock::time_point now,
                       std::vector<Event>& out) {
  if (n == 0) return;
  pending_.insert(pending_.end(), data, data + n);
  lastByte_ = now;
  Scan(out);
}

void FrameReader::Expire(Clock::time_point now, std::vector<Event>& out) {
  while (!pending_.empty() && now - lastByte_ >= timeout_) {
    // Drop the FCh that started the partial frame and read the rest again.
    Bytes junk{pending_.front()};
    pending_.erase(pending_.begin());
    Scan(out, std::move(junk));
  }
}

std::optional<FrameReader::Clock::time_point> FrameReader::Deadline() const {
  if (pending_.empty()) return std::nullopt;
  return lastByte_ + timeout_;
}

void FrameReader::Scan(std::vector<Event>& out, Bytes junk) {
  auto flushJunk = [&] {
    if (junk.empty()) return;
    out.push_back({Event::kJunk, std::move(junk)});
    junk.clear();
  };
  std::size_t i = 0;
  while (i < pending_.size()) {
    if (pending_[i] != kSync) {
      junk.push_back(pending_[i++]);
      continue;
    }
    if (i + 1 >= pending_.size()) break;  // LNG yet to come
    const std::size_t length = pending_[i + 1];
    if (length < kMinFrame || length > kMaxLength) {
      junk.push_back(pending_[i++]);
      continue;
    }
    if (i + length > pending_.size()) break;  // the rest yet to come
    flushJunk();
    Bytes frame(pending_.begin() + i, pending_.begin() + i + length);
    if (CheckOk(frame)) {
      out.push_back({Event::kFrame, std::move(frame)});
      i += length;
    } else {
      const auto next = std::find(frame.begin() + 1, frame.end(), kSync);
      frame.erase(next, frame.end());
      i += frame.size();
      out.push_back({Event::kBadCrc, std::move(frame)});
    }
  }
  flushJunk();
  pending_.erase(pending_.begin(), pending_.begin() + i);
}

}  // namespace sim
