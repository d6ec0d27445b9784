// The device link on the Windows serial API, against the simulator on a pseudo-terminal that Wine's
// port registry maps to COM1 (on-sim-port starts a fresh one for every test).
//
// What a pseudo-terminal cannot show is not tested here: parity never reaches one (GetCommState reads
// back no parity), and Wine does not enforce the exclusive open (the native suite tests a port in use).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host_frames.h"
#include "link/frames.h"
#include "link/link.h"
#include "platform/comm/port_names.h"
#include "platform/text/utf16.h"
#include "sim_trace.h"
#include "wine_ports.h"
#include "wire.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the simulator heard from the host, as its trace has it.
std::vector<std::string> HostFrames() {
  return ::HostFrames(ReadTrace("Z:" + Environment("ZANBREL_SIM_TRACE")));
}

class SerialWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never a COM name this run did not map itself: Wine gives free COM names to the machine's ports.
    const std::string com1 = Environment("ZANBREL_WINE_COM1");
    ASSERT_FALSE(com1.empty()) << "run through scripts/test-windows";
    ASSERT_EQ(MappedPort(L"COM1"), com1) << "COM1 is not mapped to the test's simulator";
    ASSERT_EQ(MappedPort(L"COM2"), Environment("ZANBREL_WINE_COM2")) << "COM2 is not mapped for the tests";
  }
  void TearDown() override {
    if (link_.PortHandle != nullptr && link_.PortHandle != INVALID_HANDLE_VALUE) devlink::ClosePort(link_);
  }

  // Reads until a whole frame has arrived (its length byte says how long it is), for at most 10 s.
  wire::Bytes ReadFrame() {
    wire::Bytes got;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline && (got.size() < 2 || got.size() < got[1])) {
      BYTE chunk[255];
      DWORD n = 0;
      ReadFile(link_.PortHandle, chunk, sizeof chunk, &n, nullptr);
      got.insert(got.end(), chunk, chunk + n);
      if (n == 0) Sleep(10);
    }
    return got;
  }

  TLinkState link_{};
};

TEST_F(SerialWin32, OpensCom1AndSetsTheLineAndTimeouts) {
  HANDLE probe = CreateFileA("COM1", GENERIC_ALL, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE) << comm::DescribeError(GetLastError());
  COMMTIMEOUTS before{};
  DCB lineBefore{};
  lineBefore.DCBlength = sizeof lineBefore;
  ASSERT_TRUE(GetCommTimeouts(probe, &before));
  ASSERT_TRUE(GetCommState(probe, &lineBefore));
  CloseHandle(probe);

  const devlink::OpenResult opened = devlink::OpenPort(link_, "COM1");
  ASSERT_TRUE(opened.opened) << opened.reason;
  EXPECT_EQ(opened.device, "COM1");

  COMMTIMEOUTS timeouts{};
  ASSERT_TRUE(GetCommTimeouts(link_.PortHandle, &timeouts));
  EXPECT_EQ(timeouts.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, before.ReadTotalTimeoutMultiplier);
  EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, before.ReadTotalTimeoutConstant);
  EXPECT_EQ(timeouts.WriteTotalTimeoutMultiplier, before.WriteTotalTimeoutMultiplier);
  EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, before.WriteTotalTimeoutConstant);

  DCB line{};
  line.DCBlength = sizeof line;
  ASSERT_TRUE(GetCommState(link_.PortHandle, &line));
  EXPECT_EQ(line.BaudRate, 9600u);
  EXPECT_EQ(line.ByteSize, 8);
  EXPECT_EQ(line.StopBits, ONESTOPBIT);
  // Flow control and the special characters stay as read.
  EXPECT_EQ(line.fOutxCtsFlow, lineBefore.fOutxCtsFlow);
  EXPECT_EQ(line.fOutX, lineBefore.fOutX);
  EXPECT_EQ(line.fInX, lineBefore.fInX);
  EXPECT_EQ(line.XonChar, lineBefore.XonChar);
  EXPECT_EQ(line.XoffChar, lineBefore.XoffChar);
  // What the link stored is what it set.
  EXPECT_EQ(link_.PortSettings.Parity, EVENPARITY);
  EXPECT_EQ(link_.PortTimeouts.ReadIntervalTimeout, MAXDWORD);
}

TEST_F(SerialWin32, ReadWithNothingArrivedReturnsNothingAtOnce) {
  ASSERT_TRUE(devlink::OpenPort(link_, "COM1").opened);
  BYTE buffer[255];
  DWORD n = 1234;
  // With the interval timeout at MAXDWORD and zero totals the read does not wait for bytes.
  EXPECT_TRUE(ReadFile(link_.PortHandle, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(n, 0u);
}

TEST_F(SerialWin32, AFrameGoesOutWholeAndTheAnswerComesBack) {
  ASSERT_TRUE(devlink::OpenPort(link_, "COM1").opened);
  devlink::SendFrame(link_, StatusRequest);
  const wire::Bytes answer = ReadFrame();
  ASSERT_GE(answer.size(), 5u);
  EXPECT_EQ(answer[0], 0xFC);
  ASSERT_EQ(answer.size(), answer[1]) << "one whole answer, nothing more";
  EXPECT_TRUE(wire::CheckOk(answer)) << wire::Hex(answer);

  const std::vector<std::string> heard = HostFrames();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], hostframe::kStatus);
}

TEST_F(SerialWin32, TheExchangeBufferTakesTheAnswerFromByteZero) {
  ASSERT_TRUE(devlink::OpenPort(link_, "COM1").opened);
  devlink::SendFrame(link_, StatusRequest);
  devlink::ClearBuffer(link_);
  // The simulator answers within a few milliseconds; on a slow machine the receive is repeated.
  for (int i = 0; i < 100 && link_.ExchangeBuffer[0] == 0; ++i) devlink::Receive(link_);
  EXPECT_EQ(link_.ExchangeBuffer[0], 0xFC);
  EXPECT_GE(link_.ExchangeBuffer[1], 5);
  EXPECT_EQ(link_.ExchangeBuffer[255], 0) << "byte 255 is never written by a receive";
}

TEST_F(SerialWin32, AfterCloseNothingIsWrittenOrRead) {
  ASSERT_TRUE(devlink::OpenPort(link_, "COM1").opened);
  devlink::ClosePort(link_);
  EXPECT_EQ(link_.PortHandle, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_FALSE(WriteFile(link_.PortHandle, StatusRequest.bytes + 1, 5, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  std::memset(link_.ExchangeBuffer, 0x5A, sizeof link_.ExchangeBuffer);
  devlink::Receive(link_);
  EXPECT_EQ(link_.ExchangeBuffer[0], 0x5A) << "a failed read leaves the buffer as it was";
  EXPECT_TRUE(HostFrames().empty());
}

TEST_F(SerialWin32, AnOpenThatFailsIsRefusedWithTheSystemsReason) {
  // Under Wine a mapped COM name whose device is missing still opens (as a handle that is no serial
  // port), so the failure is made with a name that is no device at all: "COM0" is a plain file name,
  // and there is no such file.
  const devlink::OpenResult opened = devlink::OpenPort(link_, "COM0");
  const DWORD error = GetLastError();
  EXPECT_FALSE(opened.opened);
  EXPECT_EQ(link_.PortHandle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(opened.reason, comm::DescribeError(ERROR_FILE_NOT_FOUND));
  EXPECT_NE(opened.reason.rfind("error ", 0), 0u) << "the system has a message for " << error;
}

}  // namespace
