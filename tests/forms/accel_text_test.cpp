// Captions with accelerator marks: what a label shows and which character it underlines.
#include "platform/forms/accel_text.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  std::string caption;
  std::string shown;
  int underline;
  int length;
};

TEST(AccelText, MarksUnderlineTheNextCharacterAndNothingElseIsMarkup) {
  const Case cases[] = {
      {"", "", -1, 0},
      {"Program:", "Program:", -1, 0},
      {"&Connect", "Connect", 0, 1},
      {"Con&nect", "Connect", 3, 1},
      {"R&&D", "R&D", -1, 0},
      {"&&&x", "&x", 1, 1},
      {"a&", "a&", -1, 0},                // nothing after it to mark
      {"&a&b", "ab", 1, 1},               // the last mark is the one underlined
      {"user@host", "user@host", -1, 0},  // '@' is text
      {"@C1;@-", "@C1;@-", -1, 0},
      {"V&Ж1.0", "VЖ1.0", 1, 2},  // a Cyrillic letter is underlined whole (two bytes)
      {"x & y", "x  y", 2, 1},
  };
  for (const Case& c : cases) {
    const TAccelText shown = AccelText(c.caption);
    EXPECT_EQ(shown.text, c.shown) << c.caption;
    EXPECT_EQ(shown.underline, c.underline) << c.caption;
    EXPECT_EQ(shown.underlineLength, c.length) << c.caption;
  }
}

}  // namespace
