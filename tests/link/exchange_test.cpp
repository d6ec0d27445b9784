// The three steps and the three exchange patterns, with the test playing the device.
#include <cstring>
#include <thread>
#include <vector>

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

// A read that begins a frame whose rest has not come: the receive waits for the rest, up to its line
// time and the margin, and takes just the frame; every other read is taken as it is, without a wait.
TEST_F(Exchange, AFrameBegunIsWaitedForUntilWholeOrItsLineTimeHasPassed) {
  const auto bytes = [](std::size_t n, Byte from) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<Byte>(from + i);
    return b;
  };
  const auto join = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Bytes version = join(Bytes{0xFC, 0x2E}, bytes(44, 0x30));
  const Bytes longest = join(Bytes{0xFC, 0xFF}, bytes(253, 0x01));  // 255 bytes: all a receive takes
  const Bytes idling = Frame({0x11});
  struct Case {
    const char* name;
    Bytes head;     // there before the pause ends
    Bytes rest;     // written 10 ms after it
    Bytes taken;    // what the receive takes
    bool waited;    // whether it waited, and with a mark; else no mark but notFrame's
    DWORD late;     // bytes the wait took
    DWORD missing;  // bytes the length byte promised beyond the head
    bool notFrame;
    int atLeastMs;  // the receive's time, at least (past the pause)
  };
  const DWORD never = devlink::LineTimeMs(26) + devlink::kFrameRestMarginMs;
  const Bytes head20(version.begin(), version.begin() + 20), rest26(version.begin() + 20, version.end());
  // clang-format off
  const Case cases[] = {
      {"the version's rest", head20, rest26, version, true, 26, 26, false, 10},
      {"a rest that never comes", head20, {}, head20, true, 0, 26, false, static_cast<int>(never)},
      {"bytes beyond the frame stay", Bytes{0xFC, 0x07, 0x88, 0x41}, join(Bytes{0x42, 0x43, 0x44}, idling),
       Bytes{0xFC, 0x07, 0x88, 0x41, 0x42, 0x43, 0x44}, true, 3, 3, false, 10},
      {"255 bytes at most", Bytes(longest.begin(), longest.begin() + 100), Bytes(longest.begin() + 100, longest.end()),
       longest, true, 155, 155, false, 10},
      {"a whole answer", idling, {}, idling, false, 0, 0, false, 0},
      {"a tail", Bytes{0x31, 0x35, 0xB4, 0x9B}, {}, Bytes{0x31, 0x35, 0xB4, 0x9B}, false, 0, 0, true, 0},
      {"a length byte below 5", Bytes{0xFC, 0x03, 0x11}, Bytes{0x27}, Bytes{0xFC, 0x03, 0x11}, false, 0, 0, false, 0},
      {"SYNC alone", Bytes{0xFC}, Bytes{0x05}, Bytes{0xFC}, false, 0, 0, false, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int raced = 0;;) {
      std::vector<devlink::LinkNote> marks;
      const base::Subscription heard =
          devlink::TapNotes([&marks](const devlink::LinkNote& mark) { marks.push_back(mark); });
      std::memset(link.ExchangeBuffer, 0xEE, sizeof link.ExchangeBuffer);
      pty.Write(c.head);
      const auto start = Clock::now();
      std::thread device([&] {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(devlink::kReceivePauseMs + 10));
        if (!c.rest.empty()) pty.Write(c.rest);
      });
      devlink::Receive(link);
      const auto took = Clock::now() - start;
      device.join();
      // A loaded machine may end the pause after the rest was written: the read then takes the frame
      // whole and nothing is waited for. That run shows nothing of the wait; it is run again.
      if (c.waited && marks.empty() && ++raced < 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        devlink::ClearBuffer(link);
        devlink::Receive(link);
        continue;
      }
      EXPECT_EQ(Head(static_cast<int>(c.taken.size())), c.taken);
      for (std::size_t i = c.taken.size(); i < 256; ++i) ASSERT_EQ(link.ExchangeBuffer[i], 0xEE) << i;
      EXPECT_GE(took, std::chrono::milliseconds(devlink::kReceivePauseMs + c.atLeastMs));
      ASSERT_EQ(marks.size(), c.waited || c.notFrame ? 1u : 0u);
      if (!marks.empty()) {
        EXPECT_EQ(marks[0].kind, c.waited ? devlink::LinkNote::kWaited : devlink::LinkNote::kNotFrame);
        EXPECT_EQ(marks[0].late, c.late);
        EXPECT_EQ(marks[0].missing, c.missing);
        if (c.notFrame) {
          EXPECT_EQ(marks[0].first, c.head[0]);
        }
      }
      // What the receive did not take is the next one's.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      devlink::ClearBuffer(link);
      devlink::Receive(link);
      Bytes left = join(c.head, c.rest);
      left.erase(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(c.taken.size()));
      EXPECT_EQ(Head(static_cast<int>(left.size())), left);
      if (left.empty()) {
        EXPECT_EQ(link.ExchangeBuffer[0], 0);
      }
      break;
    }
  }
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

// A port lost and then closed leaves the link as a close after a plain disconnect does: the lost
// state goes with the port, and a press while no port is open sends nothing and still waits its pause.
TEST_F(Exchange, APortLostAndClosedIsNoLongerLostAndAPressStillWaits) {
  pty.HangUp();
  devlink::SendFrame(link, StatusRequest);
  devlink::Receive(link);
  ASSERT_TRUE(devlink::PortLost(link));
  devlink::ClosePort(link);
  EXPECT_FALSE(devlink::PortLost(link));
  const auto start = Clock::now();
  devlink::SendFrame(link, Stack1Frame);
  devlink::Receive(link);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(65));
  EXPECT_FALSE(devlink::PortLost(link));
}

}  // namespace
