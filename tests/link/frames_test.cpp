#include "link/frames.h"

#include <gtest/gtest.h>

#include "wire.h"

namespace {

using wire::Kermit;

TEST(StoredFrames, EachIsWholeWithItsCheckBytesLowFirst) {
  for (const NamedFrame& entry : kAllFrames) {
    SCOPED_TRACE(std::string(entry.name));
    const StoredFrame& f = *entry.frame;
    const int n = f.Length();
    ASSERT_TRUE(n == 5 || n == 6);
    EXPECT_EQ(f.Frame()[0], 0xFC);
    EXPECT_EQ(f.Frame()[1], n);
    const std::uint16_t crc = Kermit(f.Frame(), static_cast<std::size_t>(n - 2));
    EXPECT_EQ(f.Frame()[n - 2], crc & 0xFF);
    EXPECT_EQ(f.Frame()[n - 1], crc >> 8);
    EXPECT_EQ(FrameByName(entry.name), entry.frame);
  }
  EXPECT_EQ(FrameByName("NoSuchFrame"), nullptr);
}

TEST(StoredFrames, CommandsAndDataAreTheOnesEachFrameIsNamedFor) {
  struct Case {
    const StoredFrame& frame;
    Byte command;
    int data;  // -1: none
  };
  // clang-format off
  const Case cases[] = {
      {StatusRequest, 0x11, -1}, {ResetFrame, 0x40, -1},  {VersionRequest, 0x88, -1},
      {BootVersionRequest, 0x89, -1}, {CurrencyAssignRequest, 0x8A, -1}, {InhibitOffFrame, 0xC3, 0x00},
      {InhibitOnFrame, 0xC3, 0xFF}, {Stack1Frame, 0x41, -1}, {Stack2Frame, 0x42, -1},
      {ReturnFrame, 0x43, -1},      {HoldFrame, 0x44, -1},   {WaitFrame, 0x45, -1},
      {AckFrame, 0x50, -1},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(c.frame.Frame()[2], c.command);
    EXPECT_EQ(c.frame.Length(), c.data < 0 ? 5 : 6);
    if (c.data >= 0) {
      EXPECT_EQ(c.frame.Frame()[3], c.data);
    }
  }
  // The worked example: FC 05 11 gives 5627h, sent as 27 56.
  EXPECT_EQ(Kermit(StatusRequest.Frame(), 3), 0x5627);
  EXPECT_EQ(InhibitOnFrame.Frame()[4], 0x7C);
  EXPECT_EQ(InhibitOnFrame.Frame()[5], 0xD9);
}

TEST(AnswerPositions, ChannelValuesAreTheThirdByteOfEachEntry) {
  const int expected[] = {5, 9, 13, 17, 21, 25, 29, 33};
  for (int k = 1; k <= answer::kChannelCount; ++k) {
    EXPECT_EQ(answer::ChannelValue(k), expected[k - 1]);
    // Entries are 4 bytes from position 3; the value is the entry's third byte.
    EXPECT_EQ(answer::ChannelValue(k), 3 + (k - 1) * answer::kChannelStride + 2);
  }
  EXPECT_EQ(answer::kVersionLast - answer::kVersionFirst + 1, 41);
  EXPECT_EQ(answer::kBootVersionLast - answer::kBootVersionFirst + 1, 4);
}

}  // namespace
