// A recorded session, read for a replay: every frame the host sent, each with what the device answered
// to it and when.
//
// Three kinds of file are read. A pcapng capture (zanbrel-monitor's --pcap) is told by its first
// block; the others are text, told apart line by line (each line begins with its local time,
// "2026-12-16 18:22:35.762 "):
//   a host's trace   "TX FC 05 11 27 56" for every write, "RX ..." for every read that returned bytes.
//                    The reads are stamped when the host made them (65 ms after each request), and may
//                    have cut an answer (its tail came in the next read) or merged two.
//   a monitor's log  "host   FC 05 11 27 56  StatusRequest", "device FC 05 11 27 56  Включен ..."; each
//                    side already framed, a damaged or junk piece marked "[...]" after its bytes.
// A capture holds one packet a frame, each on an interface of link type 147 with its direction in the
// packet's flags (outbound: the host's, inbound: the device's); a packet that is no whole sound frame
// (junk, a cut frame, bad check bytes) is no part of the story. Its packets are numbered from 1 as
// Wireshark numbers them, and the number stands for the line below.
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
// programs write whole lines only, so it was cut); a capture with its block: a block cut short or whose
// two lengths differ, an interface of another link type, a packet with no direction or on no interface;
// and any file that holds no frame of the host's at all.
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
  std::size_t line = 0;        // the file's line that holds it (a capture's packet number)
};

struct Recording {
  std::vector<Exchange> exchanges;
  const char* unit = "line";  // what Exchange::line counts: "line", or a capture's "packet"
};

// Why a file was refused: its line (a capture's block; 0 for the file as a whole) and the reason.
struct RecordingError {
  std::size_t line = 0;
  std::string why;
  const char* unit = "line";
  std::string Text() const;  // "line 17: ..." or the reason alone
};

std::variant<Recording, RecordingError> ParseRecording(std::string_view text);
std::variant<Recording, RecordingError> ReadRecording(const std::string& path);

}  // namespace sim
