#include "link/frames.h"

const StoredFrame* FrameByName(std::string_view name) {
  for (const NamedFrame& entry : kAllFrames)
    if (entry.name == name) return entry.frame;
  return nullptr;
}
