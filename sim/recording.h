// A recorded session, read for a replay: every frame the host sent, each with what the device answered
// to it and when.
//
// Two kinds of file are read, told apart line by line (each line begins with its local time,
// "2026-12-16 18:22:35.762 "):
//   a host's trace   "TX FC 05 11 27 56" for every write, "RX ..." for every read that returned bytes.
//                    The reads are stamped when the host made them (65 ms after each request), and may
//                    have cut an answer (its tail came in the next read) or merged two.
//   a monitor's log  "host   FC 05 11 27 56  StatusRequest", "device FC 05 11 27 56  Включен ..."; each
//                    side already framed, a damaged or junk piece marked "[...]" after its bytes.
// Any other line with a time stamp (a receive that waited, a read that was no frame's head, a round
// trip, a lost port, a note) says nothing of the bytes and is skipped; so is a blank line.
//
// The device's side is one stream of bytes, whatever the reads made of it: it is framed again here (SYNC,
// LNG, check bytes), bytes that begin no sound frame are dropped (noise, a cut frame), and each frame
// belongs to the host's frame that came last before its first byte. So an answer cut in two is whole
// again and belongs to its request, and two answers in one read are two.
//
// A file is refused, with its line, when a line has no time stamp, a line's bytes are not hex, a host's
// write in a trace is not whole frames with their check bytes, or the file ends inside a line (the
// programs write whole lines only, so it was cut); and when it holds no frame of the host's at all.
//
//   ParseRecording  the recording in a text; ReadRecording  the same from a file
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "frame.h"

namespace sim {

struct Exchange {
  Bytes host;                  // a sound frame the host sent
  std::vector<Bytes> answers;  // the device's frames that answered it, in order; none when it was silent
  long long atMs = 0;          // when the host sent it, from the recording's first line
  std::size_t line = 0;        // the file's line that holds it
};

struct Recording {
  std::vector<Exchange> exchanges;
};

// Why a file was refused: its line (0 for the file as a whole) and the reason.
struct RecordingError {
  std::size_t line = 0;
  std::string why;
  std::string Text() const;  // "line 17: ..." or the reason alone
};

std::variant<Recording, RecordingError> ParseRecording(std::string_view text);
std::variant<Recording, RecordingError> ReadRecording(const std::string& path);

}  // namespace sim
