// What a frame the monitor heard means, in the tool's own words: a host's frame by the stored frame it
// equals (link/frames.h: "StatusRequest", "Stack1Frame"), else by its command code; a device's by the
// line the answer table gives for its status (decode/decoder.h: "Включен (Idling) - 11h"), else by
// its status code. A status whose rows test the second code byte (escrow, reject, failure) is matched
// on it only when the frame carries it, a data byte: a 5-byte frame's byte 3 is a check byte.
//
//   HostMeaning    the name of a sound host frame
//   DeviceMeaning  the text of a sound device frame
//   Direction      which side sent it: the host (the kiosk's software) or the device
#pragma once

#include <string>
#include <vector>

#include "monitor/framer.h"

namespace monitor {

enum class Direction { Host, Device };

std::string HostMeaning(const std::vector<Byte>& frame);
std::string DeviceMeaning(const std::vector<Byte>& frame);

}  // namespace monitor
