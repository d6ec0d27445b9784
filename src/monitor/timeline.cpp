#include "monitor/timeline.h"

#include <cstdio>

#include "record/record.h"

namespace monitor {

void Timeline::Add(Direction from, std::vector<Piece> pieces) {
  std::deque<Piece>& queue = from == Direction::Host ? host_ : device_;
  for (Piece& piece : pieces) queue.push_back(std::move(piece));
}

std::vector<Heard> Timeline::Release(Micros hostHorizon, Micros deviceHorizon) {
  std::vector<Heard> out;
  for (;;) {
    const bool host = !host_.empty() && host_.front().at <= deviceHorizon;
    const bool device = !device_.empty() && device_.front().at <= hostHorizon;
    if (!host && !device) break;
    const bool hostFirst = host && (!device || host_.front().at <= device_.front().at);
    std::deque<Piece>& queue = hostFirst ? host_ : device_;
    out.push_back({hostFirst ? Direction::Host : Direction::Device, std::move(queue.front())});
    queue.pop_front();
  }
  return out;
}

const char* DirectionName(Direction from) { return from == Direction::Host ? "host" : "device"; }

std::string Narrator::Line(const Heard& heard) {
  const Piece& piece = heard.piece;
  std::string line = DirectionName(heard.from);
  line.append(heard.from == Direction::Host ? "   " : " ");
  line += record::HexBytes(piece.bytes.data(), piece.bytes.size());
  line += "  ";
  switch (piece.kind) {
    case Piece::Kind::Frame:
      line += heard.from == Direction::Host ? HostMeaning(piece.bytes) : DeviceMeaning(piece.bytes);
      break;
    case Piece::Kind::BadCheck: {
      const std::uint16_t check = CheckOf(piece.bytes.data(), piece.bytes.size() - 2);
      char text[64];
      std::snprintf(text, sizeof text, "[bad check bytes: %02X %02X, computed %02X %02X]",
                    piece.bytes[piece.bytes.size() - 2], piece.bytes.back(), check & 0xFF, check >> 8);
      line += text;
      break;
    }
    case Piece::Kind::Cut: line += "[cut]"; break;
    case Piece::Kind::Junk: line += "[junk]"; break;
  }
  if (heard.from == Direction::Host) {
    asked_ = piece.kind == Piece::Kind::Frame || piece.kind == Piece::Kind::BadCheck;
    askedAt_ = piece.at;
  } else if (asked_ && answerTimes_) {
    asked_ = false;
    char text[48];
    std::snprintf(text, sizeof text, "  (%.1f ms after the request)", (piece.at - askedAt_) / 1000.0);
    line += text;
  }
  return line;
}

}  // namespace monitor
