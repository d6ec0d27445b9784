// The three steps and the three exchange patterns, with the test playing the device.
#include <cstring>

#include <gtest/gtest.h>

#include "link/link.h"
#include "link/view.h"
#include "port_on_pty.h"

namespace {

using wire::Bytes;
using wire::Frame;

using Clock = std::chrono::steady_clock;

using Exchange = PortOnPty;

TEST_F(Exchange, SendFrameWritesTheWholeFrameAndKeepsTheRestOfTheBuffer) {
  for (const NamedFrame& entry : kAllFrames) {
    SCOPED_TRACE(std::string(entry.name));
    std::memset(link.ExchangeBuffer, 0xEE, sizeof link.ExchangeBuffer);
    devlink::SendFrame(link, *entry.frame);
    const int n = entry.frame->Length();
    const bool inhibit = entry.frame == &InhibitOffFrame || entry.frame == &InhibitOnFrame;
    EXPECT_EQ(n, inhibit ? 6 : 5);
    EXPECT_EQ(pty.Read(n + 1, std::chrono::milliseconds(100)),
              Bytes(entry.frame->Frame(), entry.frame->Frame() + n));
    EXPECT_EQ(Head(n + 1), Bytes(entry.frame->bytes, entry.frame->bytes + n + 1));
    EXPECT_EQ(link.ExchangeBuffer[n + 1], 0xEE);
    EXPECT_EQ(link.ExchangeBuffer[255], 0xEE);
  }
}

TEST_F(Exchange, ReceivePausesThenTakesTheAnswerFromByteZero) {
  devlink::SendFrame(link, StatusRequest);
  devlink::ClearBuffer(link);
  const Bytes idling = Frame({0x11});
  pty.Write(idling);
  const auto start = Clock::now();
  devlink::Receive(link);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(65));
  EXPECT_EQ(Head(5), idling);
  EXPECT_EQ(LpView(link.ExchangeBuffer).Length(), 252);
  for (int i = 5; i < 256; ++i) ASSERT_EQ(link.ExchangeBuffer[i], 0) << i;  // the clear left them zero
}

TEST_F(Exchange, ASilentDeviceLeavesAnEmptyViewOrTheFrameJustSent) {
  // First pattern: send, clear, receive.
  devlink::SendFrame(link, StatusRequest);
  devlink::ClearBuffer(link);
  devlink::Receive(link);
  EXPECT_EQ(LpView(link.ExchangeBuffer).Length(), 0);

  // The reset and version patterns receive before clearing: the sent frame stays in the view.
  for (const StoredFrame* frame : {&ResetFrame, &VersionRequest}) {
    devlink::SendFrame(link, *frame);
    devlink::Receive(link);
    const LpView view(link.ExchangeBuffer);
    EXPECT_EQ(view.Length(), 5);
    EXPECT_EQ(view.Piece(1, 5), std::string(reinterpret_cast<const char*>(frame->Frame()), 5));
    devlink::ClearBuffer(link);
    EXPECT_EQ(LpView(link.ExchangeBuffer).Length(), 0);
  }
  EXPECT_FALSE(devlink::PortLost(link));  // silence is no lost port
}

TEST_F(Exchange, AShortAnswerOverwritesOnlyItsOwnBytes) {
  devlink::SendFrame(link, VersionRequest);  // FC 05 88 6F 5F in bytes 1 to 5, length 5 in byte 0
  pty.Write({0xFC, 0x07, 0x88});             // a damaged, short answer
  devlink::Receive(link);
  EXPECT_EQ(Head(6), (Bytes{0xFC, 0x07, 0x88, 0x88, 0x6F, 0x5F}));
}

TEST_F(Exchange, ALateAnswerIsReadAtTheHeadOfTheNextReceive) {
  devlink::SendFrame(link, StatusRequest);
  devlink::ClearBuffer(link);
  devlink::Receive(link);  // the device has not answered yet
  EXPECT_EQ(link.ExchangeBuffer[0], 0);

  const Bytes late = Frame({0x1A});
  pty.Write(late);  // arrives after the receive returned; nothing discards it before the next send
  devlink::SendFrame(link, StatusRequest);
  devlink::ClearBuffer(link);
  devlink::Receive(link);
  EXPECT_EQ(Head(5), late);
}

TEST_F(Exchange, MoreThanTwoHundredFiftyFiveBytesWaitingAreTakenInTurn) {
  Bytes flood(300);
  for (std::size_t i = 0; i < flood.size(); ++i) flood[i] = static_cast<unsigned char>(i * 7 + 1);
  pty.Write(flood);
  std::memset(link.ExchangeBuffer, 0xAA, sizeof link.ExchangeBuffer);
  devlink::Receive(link);
  EXPECT_EQ(Head(255), Bytes(flood.begin(), flood.begin() + 255));
  EXPECT_EQ(link.ExchangeBuffer[255], 0xAA);  // never written by a receive
  devlink::ClearBuffer(link);
  devlink::Receive(link);
  EXPECT_EQ(Head(45), Bytes(flood.begin() + 255, flood.end()));
  EXPECT_EQ(link.ExchangeBuffer[45], 0);
}

TEST_F(Exchange, WithNoPortOpenNothingIsWrittenAndNothingRead) {
  devlink::ClosePort(link);
  pty.Write(Frame({0x11}));
  std::memset(link.ExchangeBuffer, 0x33, sizeof link.ExchangeBuffer);
  const auto start = Clock::now();
  devlink::SendFrame(link, Stack1Frame);
  devlink::Receive(link);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(65));  // the pause is still taken
  EXPECT_EQ(Head(6), Bytes(Stack1Frame.bytes, Stack1Frame.bytes + 6));
  EXPECT_EQ(link.ExchangeBuffer[6], 0x33);
  EXPECT_TRUE(pty.Read(6, std::chrono::milliseconds(20)).empty());
  ASSERT_TRUE(devlink::OpenPort(link, "COM1").opened);  // TearDown closes it again
}

}  // namespace
