#include "platform/forms/accel_text.h"

#include <algorithm>

namespace {
// Length of the UTF-8 sequence that starts with this byte (1 for a stray continuation byte).
int SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}
}  // namespace

TAccelText AccelText(const std::string& caption) {
  TAccelText shown;
  shown.text.reserve(caption.size());
  std::size_t i = 0;
  while (i < caption.size()) {
    if (caption[i] == '&' && i + 1 < caption.size()) {
      ++i;
      if (caption[i] == '&') {
        shown.text += '&';
        ++i;
        continue;
      }
      const std::size_t length =
          std::min<std::size_t>(SequenceLength(static_cast<unsigned char>(caption[i])), caption.size() - i);
      shown.underline = static_cast<int>(shown.text.size());
      shown.underlineLength = static_cast<int>(length);
      shown.text.append(caption, i, length);
      i += length;
      continue;
    }
    shown.text += caption[i];
    ++i;
  }
  return shown;
}
