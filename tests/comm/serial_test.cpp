// The serial layer and the port open, on real pseudo-terminals.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

#include <gtest/gtest.h>

#include "link/link.h"
#include "port_lost.h"
#include "port_names.h"
#include "port_on_pty.h"
#include "pty_pair.h"
#include "serial_api.h"

namespace {

using wire::Bytes;
using wire::Frame;

// The port opened on a fresh pseudo-terminal.
using SerialLayer = PortOnPty;
using PortOnAPseudoTerminal = PortOnPty;

TEST(PortNames, Com1AndCom2MapToTheOnBoardPortsOrTheEnvironment) {
  ScopedEnv none1("ZANBREL_COM1", "");
  ScopedEnv none2("ZANBREL_COM2", "");
  EXPECT_EQ(comm::PortDevicePath("COM1"), "/dev/ttyS0");
  EXPECT_EQ(comm::PortDevicePath("COM2"), "/dev/ttyS1");
  ScopedEnv usb("ZANBREL_COM2", "/dev/ttyUSB0");
  EXPECT_EQ(comm::PortDevicePath("COM2"), "/dev/ttyUSB0");
  for (const char* other : {"COM3", "com1", "", "/dev/ttyS0", "COM1 "})
    EXPECT_EQ(comm::PortDevicePath(other), "");
}

// What the open and the messages take a name for, from the one place that says it.
TEST(PortNames, EachNameOpensOneDevice) {
  ScopedEnv com1("ZANBREL_COM1", "/dev/pts/7");
  ScopedEnv none2("ZANBREL_COM2", "");
  const std::pair<const char*, const char*> cases[] = {
      {"COM1", "/dev/pts/7"},
      {"COM2", "/dev/ttyS1"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"dev/tty", "dev/tty"},
      {"rfc2217://kiosk:4001", "rfc2217://kiosk:4001"},
      {"rfc2217://", "rfc2217://"},
      {"ttyUSB0", ""},
      {"COM3", ""},
      {"", ""},
  };
  for (const auto& [name, device] : cases) EXPECT_EQ(comm::PortDevice(name), device) << name;
  EXPECT_EQ(comm::DescribeError(ErrorOfErrno(ENOTTY)), std::strerror(ENOTTY));
  EXPECT_EQ(ErrnoOf(ERROR_GEN_FAILURE), 0);
}

TEST(OpenPort, RefusesWhatIsNoSerialLineWithTheReason) {
  const std::string file = testing::TempDir() + "/not-a-port";
  std::ofstream(file) << "x";
  struct Case {
    const char* port;
    std::string device;
    DWORD error;
    const char* reason;
  };
  const Case cases[] = {
      {"COM1", "/nonexistent/ttyUSB9", ERROR_FILE_NOT_FOUND, "no such device"},
      {"COM1", file, ERROR_NOT_A_TERMINAL, "not a terminal device"},
      {"COM1", "/dev/null", ERROR_NOT_A_TERMINAL, "not a terminal device"},  // a character device, not a tty
      {"COM3", "/dev/null", ERROR_INVALID_NAME, "not a port name the tool offers (COM1, COM2)"},
      // A listed port comes by its path, with the same checks.
      {"/nonexistent/ttyUSB9", "", ERROR_FILE_NOT_FOUND, "no such device"},
      {file.c_str(), "", ERROR_NOT_A_TERMINAL, "not a terminal device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    ScopedEnv env("ZANBREL_COM1", c.device);
    EXPECT_EQ(CreateFileA(c.port, GENERIC_ALL, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
    TLinkState link{};
    const devlink::OpenResult result = devlink::OpenPort(link, c.port);
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_EQ(link.PortHandle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(result.device, std::string(c.port) == "COM1" ? c.device : c.port);
  }
}

TEST(OpenPort, RefusesTheSystemConsole) {
  // The console list names this test's own pseudo-terminal, so the refusal is checked without ever
  // touching the machine's console.
  PtyPair pty;
  const std::string list = testing::TempDir() + "/console-active";
  std::ofstream(list) << "tty0 " << pty.SlavePath().substr(5) << "\n";
  ScopedEnv console("ZANBREL_CONSOLE_LIST", list);
  ScopedEnv env("ZANBREL_COM1", pty.SlavePath());
  TLinkState link{};
  for (const std::string& port : {std::string("COM1"), pty.SlavePath()}) {  // by name, or listed by its path
    const devlink::OpenResult result = devlink::OpenPort(link, port);
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.reason, "the system console, not a serial line to a device");
  }
}

TEST_F(PortOnAPseudoTerminal, IsExclusiveAndReleasedByClose) {
  TLinkState second{};
  const devlink::OpenResult busy = devlink::OpenPort(second, "COM1");
  EXPECT_FALSE(busy.opened);
  // Held by this process alone, which is not named (a service that takes adapters, should one run
  // here, would follow).
  EXPECT_EQ(busy.reason.substr(0, busy.reason.find(';')), "in use by another program");

  // The first user is undisturbed.
  devlink::SendFrame(link, StatusRequest);
  EXPECT_EQ(pty.Read(5), Bytes(StatusRequest.Frame(), StatusRequest.Frame() + 5));

  devlink::ClosePort(link);
  EXPECT_EQ(link.PortHandle, INVALID_HANDLE_VALUE);
  TLinkState third{};
  EXPECT_TRUE(devlink::OpenPort(third, "COM1").opened);
  devlink::ClosePort(third);
}

TEST_F(PortOnAPseudoTerminal, SetsNineThousandSixHundredEightBitsOneStopAndTheReadIntervalTimeout) {
  DCB dcb{};
  ASSERT_TRUE(GetCommState(link.PortHandle, &dcb));
  EXPECT_EQ(dcb.BaudRate, 9600u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  // Parity never reaches a pseudo-terminal, so it is not checked here.
  EXPECT_EQ(link.PortSettings.Parity, EVENPARITY);
  EXPECT_EQ(link.PortTimeouts.ReadIntervalTimeout, MAXDWORD);
  COMMTIMEOUTS timeouts{};
  ASSERT_TRUE(GetCommTimeouts(link.PortHandle, &timeouts));
  EXPECT_EQ(timeouts.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 0u);
  EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, 0u);
}

TEST_F(SerialLayer, PassesAllByteValuesUntouchedBothWays) {
  // Raw mode: no echo, no CR/LF translation, no XON/XOFF (11h and 13h are status codes).
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(link.PortHandle, all.data(), 256, &n, nullptr));
  EXPECT_EQ(n, 256u);
  EXPECT_EQ(pty.Read(256), all);
  EXPECT_TRUE(pty.Read(1, std::chrono::milliseconds(50)).empty());  // nothing echoed or added

  pty.Write(all);
  Sleep(50);
  Bytes back(256);
  ASSERT_TRUE(ReadFile(link.PortHandle, back.data(), 256, &n, nullptr));
  EXPECT_EQ(n, 256u);
  EXPECT_EQ(back, all);
}

TEST_F(SerialLayer, ImmediateReadReturnsWhatHasArrivedAtMostTheCountAsked) {
  unsigned char buffer[16] = {};
  DWORD n = 99;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(ReadFile(link.PortHandle, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));  // does not wait

  pty.Write({1, 2, 3, 4, 5, 6});
  Sleep(20);
  ASSERT_TRUE(ReadFile(link.PortHandle, buffer, 4, &n, nullptr));
  EXPECT_EQ(n, 4u);
  ASSERT_TRUE(ReadFile(link.PortHandle, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(buffer[0], 5);
}

TEST_F(SerialLayer, AWriteTheDeviceNeverTakesEndsAfterItsLineTimeAndASecondAtTheSpeedSet) {
  // Nobody reads the master side, so the pseudo-terminal's buffer fills and the rest of the block
  // cannot leave (about 14 KiB fit). Without write timeouts the write gives up a second after the
  // block's line time at the speed SetCommState set: 100 000 bytes at 921 600 baud take 1.2 s, at the
  // pseudo-terminal's own 38 400 baud they would take 29 s, and a wait for ever would hang the window.
  DCB dcb{};
  ASSERT_TRUE(GetCommState(link.PortHandle, &dcb));
  dcb.BaudRate = 921600;
  ASSERT_TRUE(SetCommState(link.PortHandle, &dcb));
  COMMTIMEOUTS none{};
  ASSERT_TRUE(SetCommTimeouts(link.PortHandle, &none));

  const Bytes block(100000, 0x55);
  DWORD n = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WriteFile(link.PortHandle, block.data(), static_cast<DWORD>(block.size()), &n, nullptr));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_GT(n, 0u);  // what fitted was written, and is counted
  EXPECT_LT(n, block.size());
  EXPECT_GE(took, std::chrono::milliseconds(1000 + 1194));
  EXPECT_LT(took, std::chrono::seconds(15));
}

TEST_F(SerialLayer, ClosedAndZeroHandlesFailWithoutEffect) {
  const HANDLE stale = link.PortHandle;
  devlink::ClosePort(link);
  for (HANDLE h : {stale, INVALID_HANDLE_VALUE, HANDLE{}}) {
    DWORD n = 7;
    unsigned char b[4] = {1, 2, 3, 4};
    EXPECT_FALSE(WriteFile(h, b, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(ReadFile(h, b, 4, &n, nullptr));
    EXPECT_FALSE(CloseHandle(h));
  }
  EXPECT_TRUE(pty.Read(1, std::chrono::milliseconds(50)).empty());
}

TEST_F(SerialLayer, AVanishedDeviceFailsAtOnceAndTheLinkKeepsThePortLostUntilTheNextOpen) {
  pty.HangUp();  // the device side closes, as a pulled adapter does
  unsigned char b[8];
  DWORD n = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ReadFile(link.PortHandle, b, sizeof b, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
  EXPECT_FALSE(devlink::PortLost(link));    // the link's own calls keep it, not the layer's
  devlink::SendFrame(link, StatusRequest);  // fails, without waiting for the line
  EXPECT_EQ(n, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_TRUE(devlink::PortLost(link));
  EXPECT_EQ(link.LostError, ERROR_GEN_FAILURE);
  // Once lost, the link neither writes nor pauses nor reads.
  const auto after = std::chrono::steady_clock::now();
  devlink::Receive(link);
  EXPECT_LT(std::chrono::steady_clock::now() - after, std::chrono::milliseconds(60));
  devlink::ClosePort(link);
  EXPECT_FALSE(devlink::OpenPort(link, "COM1").opened);
  EXPECT_FALSE(devlink::PortLost(link));  // an open starts anew
}

TEST(PortLost, TheCodesOfADeviceGoneAndNoOthers) {
  for (const DWORD code : {ERROR_GEN_FAILURE, ERROR_DEVICE_REMOVED, ERROR_BAD_COMMAND, ERROR_ACCESS_DENIED,
                           ERROR_OPERATION_ABORTED, ERROR_DEVICE_NOT_CONNECTED, ERROR_NOT_READY,
                           comm::net::kErrorConnectionLost})
    EXPECT_TRUE(comm::PortLost(code)) << code;
  // A silent device, a write the device did not take in time, a port that is not open: not lost.
  for (const DWORD code : {ERROR_SUCCESS, ERROR_TIMEOUT, ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER,
                           ERROR_FILE_NOT_FOUND, ERROR_SHARING_VIOLATION})
    EXPECT_FALSE(comm::PortLost(code)) << code;
}

// A read or write aborted while the line's error flags are set (a parity or framing error, an overrun,
// a break, with fAbortOnError) is the line's: the answer is damaged, the device is there. Aborted with
// no line error, it is a device gone, as before.
TEST(PortLost, AnAbortWithTheLinesErrorFlagsSetIsNoLostPort) {
  for (const DWORD flags : {CE_RXPARITY, CE_FRAME, CE_OVERRUN, CE_RXOVER, CE_BREAK, CE_FRAME | CE_RXPARITY}) {
    EXPECT_TRUE(comm::AbortedByLine(ERROR_OPERATION_ABORTED, flags)) << flags;
    EXPECT_FALSE(comm::AbortedByLine(ERROR_GEN_FAILURE, flags)) << flags;
    EXPECT_FALSE(comm::AbortedByLine(ERROR_DEVICE_REMOVED, flags)) << flags;
  }
  EXPECT_FALSE(comm::AbortedByLine(ERROR_OPERATION_ABORTED, 0));
  EXPECT_FALSE(comm::AbortedByLine(ERROR_OPERATION_ABORTED, 0x0100));  // CE_TXFULL: no line error
  EXPECT_TRUE(comm::PortLost(ERROR_OPERATION_ABORTED));
}

}  // namespace
