// Captions with accelerator marks, as labels and buttons show them.
//
// In a caption that shows accelerators, '&' marks the next character: the '&' is not shown and the
// character after it is underlined; "&&" shows one '&'. A '&' at the very end has nothing to mark and
// is shown as it is. When several characters are marked, the last one is underlined, as the
// platform's own text drawing does. Nothing else in a caption is markup.
//
//   AccelText  the text a caption shows and which of its characters is underlined
#pragma once

#include <string>

struct TAccelText {
  std::string text;         // UTF-8, as shown
  int underline = -1;       // byte offset in text of the underlined character, or -1
  int underlineLength = 0;  // its length in bytes (a UTF-8 sequence)
};

TAccelText AccelText(const std::string& caption);
