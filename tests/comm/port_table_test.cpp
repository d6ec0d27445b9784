// The port kinds behind the one table of handles, each on a real device: the termios kind on a
// pseudo-terminal, the network kind through ser2net (on 127.0.0.1) in front of another. The test plays
// the device on the pseudo-terminal's master side.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "port_kind.h"
#include "port_names.h"
#include "pty_pair.h"
#include "ser2net_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using wire::Bytes;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// One device on a pseudo-terminal, reached through a kind of port.
struct Device {
  explicit Device(bool network) {
    if (network) server = std::make_unique<Ser2netProcess>(pty.SlavePath());
  }
  std::string Name() const { return server ? server->Name() : pty.SlavePath(); }
  HANDLE Open() const {
    const HANDLE h =
        comm::port::CreateFileA(Name().c_str(), GENERIC_ALL, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << Name() << ": " << comm::DescribeError(GetLastError());
    return h;
  }
  PtyPair pty;
  std::unique_ptr<Ser2netProcess> server;
};

bool SetReadTimeouts(HANDLE h, DWORD interval, DWORD multiplier, DWORD constant) {
  COMMTIMEOUTS t{interval, multiplier, constant, 0, 0};
  return comm::port::SetCommTimeouts(h, &t) != FALSE;
}

// Reads in the link's regime until `count` bytes have come (the network adds its own delay), 3 s at most.
Bytes ReadAll(HANDLE h, std::size_t count) {
  Bytes got;
  const Clock::time_point start = Clock::now();
  while (got.size() < count && MsSince(start) < 3000) {
    BYTE buffer[64];
    DWORD n = 0;
    if (!comm::port::ReadFile(h, buffer, sizeof buffer, &n, nullptr)) break;
    got.insert(got.end(), buffer, buffer + n);
    if (n == 0) std::this_thread::sleep_for(5ms);
  }
  return got;
}

class EachKind : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    port = device.Open();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
  }
  void TearDown() override { comm::port::CloseHandle(port); }
  Device device{GetParam()};
  HANDLE port = INVALID_HANDLE_VALUE;
};

INSTANTIATE_TEST_SUITE_P(Kind, EachKind, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& kind) {
                           return kind.param ? "Network" : "Termios";
                         });

// Interval MAXDWORD, totals 0: at once, with what has arrived (at most the count asked), none if none.
TEST_P(EachKind, TheLinksRegimeReturnsAtOnceWithWhatHasArrived) {
  ASSERT_TRUE(SetReadTimeouts(port, MAXDWORD, 0, 0));
  device.pty.Write({0xFC, 0x05, 0x11, 0x27, 0x56});
  EXPECT_EQ(ReadAll(port, 5), (Bytes{0xFC, 0x05, 0x11, 0x27, 0x56}));
  BYTE buffer[16];
  DWORD n = 99;
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(comm::port::ReadFile(port, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_LT(MsSince(start), 500);  // no wait: the other regime below waits 1.5 s for as little
}

// Interval 0, multiplier 0, constant N: the read ends when the count has arrived, even in pieces...
TEST_P(EachKind, TheConstantRegimeEndsWhenTheCountHasArrived) {
  ASSERT_TRUE(SetReadTimeouts(port, 0, 0, 1500));
  std::thread late([this] {
    device.pty.Write({0xFC, 0x05});
    std::this_thread::sleep_for(150ms);
    device.pty.Write({0x11, 0x27, 0x56});
  });
  BYTE buffer[5] = {};
  DWORD n = 0;
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(comm::port::ReadFile(port, buffer, sizeof buffer, &n, nullptr));
  const long long took = MsSince(start);
  late.join();
  EXPECT_EQ(Bytes(buffer, buffer + n), (Bytes{0xFC, 0x05, 0x11, 0x27, 0x56}));
  EXPECT_GE(took, 140);   // it waited past the first piece
  EXPECT_LT(took, 1400);  // and not for the constant
}

// ... or when N ms have passed, with what has arrived.
TEST_P(EachKind, TheConstantRegimeEndsAfterItsTimeWithWhatHasArrived) {
  ASSERT_TRUE(SetReadTimeouts(port, 0, 0, 400));
  device.pty.Write({0xFC, 0x05, 0x11});
  BYTE buffer[10] = {};
  DWORD n = 0;
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(comm::port::ReadFile(port, buffer, sizeof buffer, &n, nullptr));
  const long long took = MsSince(start);
  EXPECT_EQ(Bytes(buffer, buffer + n), (Bytes{0xFC, 0x05, 0x11}));
  EXPECT_GE(took, 399);
  EXPECT_LT(took, 3000);
  // Nothing at all: the same time, and no bytes.
  const Clock::time_point again = Clock::now();
  EXPECT_TRUE(comm::port::ReadFile(port, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_GE(MsSince(again), 399);
}

// Closed once, a handle is no kind's: a second close and every other call fail and touch nothing.
TEST_P(EachKind, AHandleClosedTwiceFailsTheSecondTime) {
  ASSERT_TRUE(comm::port::CloseHandle(port));
  EXPECT_FALSE(comm::port::CloseHandle(port));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  BYTE b[4] = {1, 2, 3, 4};
  DWORD n = 7;
  EXPECT_FALSE(comm::port::WriteFile(port, b, 4, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(device.pty.Drain(), Bytes{});
  // The port is free again: it opens anew, with another handle.
  const HANDLE again = device.Open();
  EXPECT_NE(again, port);
  EXPECT_TRUE(comm::port::CloseHandle(again));
  port = INVALID_HANDLE_VALUE;
}

// A local port and a network port open at once: each call goes to its own kind and its own device.
TEST(PortTable, TwoKindsOpenAtOnceEachReachItsOwnDevice) {
  Device local(false);
  Device network(true);
  const HANDLE a = local.Open();
  const HANDLE b = network.Open();
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  EXPECT_NE(a, b);
  for (HANDLE h : {a, b}) ASSERT_TRUE(SetReadTimeouts(h, MAXDWORD, 0, 0));

  DWORD n = 0;
  const BYTE toLocal[] = {0xFC, 0x05, 0x11, 0x27, 0x56};
  const BYTE toNetwork[] = {0xFC, 0x05, 0x40, 0x2B, 0x15};
  ASSERT_TRUE(comm::port::WriteFile(a, toLocal, 5, &n, nullptr));
  ASSERT_TRUE(comm::port::WriteFile(b, toNetwork, 5, &n, nullptr));
  EXPECT_EQ(local.pty.Read(5), Bytes(toLocal, toLocal + 5));
  EXPECT_EQ(network.pty.Read(5, 3000ms), Bytes(toNetwork, toNetwork + 5));
  local.pty.Write({0x12});
  network.pty.Write({0x34});
  EXPECT_EQ(ReadAll(a, 1), Bytes{0x12});
  EXPECT_EQ(ReadAll(b, 1), Bytes{0x34});

  // The network port's line as the server reports it (ser2net started at 19200), the local one's own.
  DCB dcb{};
  ASSERT_TRUE(comm::port::GetCommState(b, &dcb));
  EXPECT_EQ(dcb.BaudRate, 19200u);

  // One closed, the other goes on.
  ASSERT_TRUE(comm::port::CloseHandle(a));
  network.pty.Write({0x56});
  EXPECT_EQ(ReadAll(b, 1), Bytes{0x56});
  EXPECT_FALSE(comm::port::ReadFile(a, &dcb, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(comm::port::CloseHandle(b));
}

// A handle that no kind gave: every call fails with ERROR_INVALID_HANDLE, the counts 0.
TEST(PortTable, AHandleNoKindOwnsFailsEveryCall) {
  Device local(false);
  const HANDLE open = local.Open();  // a real one open beside, which none of these may reach
  const std::uintptr_t near = reinterpret_cast<std::uintptr_t>(open);
  for (HANDLE h : {HANDLE{nullptr}, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(near + 1),
                   reinterpret_cast<HANDLE>(near - 1), reinterpret_cast<HANDLE>(std::uintptr_t{0x7E0001})}) {
    COMMTIMEOUTS t{};
    DCB dcb{};
    BYTE b[4] = {1, 2, 3, 4};
    DWORD n = 9;
    EXPECT_FALSE(comm::port::GetCommTimeouts(h, &t));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(comm::port::SetCommTimeouts(h, &t));
    EXPECT_FALSE(comm::port::GetCommState(h, &dcb));
    EXPECT_FALSE(comm::port::SetCommState(h, &dcb));
    EXPECT_FALSE(comm::port::WriteFile(h, b, 4, &n, nullptr));
    EXPECT_EQ(n, 0u);
    n = 9;
    EXPECT_FALSE(comm::port::ReadFile(h, b, 4, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(comm::port::CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(local.pty.Drain(), Bytes{});
  // The real one is untouched.
  DWORD n = 0;
  const BYTE frame[] = {0xFC, 0x05, 0x11, 0x27, 0x56};
  EXPECT_TRUE(comm::port::WriteFile(open, frame, 5, &n, nullptr));
  EXPECT_EQ(local.pty.Read(5), Bytes(frame, frame + 5));
  EXPECT_TRUE(comm::port::CloseHandle(open));
}

// The name is resolved once, by the table: what it stood for comes back with the handle, and a name
// that stands for no port is refused before any kind opens anything.
TEST(PortTable, TheNameIsResolvedOnceAndComesBackWithTheHandle) {
  PtyPair pty;
  ScopedEnv com1("ZANBREL_COM1", pty.SlavePath());
  std::string device;
  const HANDLE h = comm::port::OpenNamed("COM1", GENERIC_ALL, 0, device);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(device, pty.SlavePath());
  EXPECT_TRUE(comm::port::CloseHandle(h));
  EXPECT_EQ(comm::port::OpenNamed("COM3", GENERIC_ALL, 0, device), INVALID_HANDLE_VALUE);
  EXPECT_EQ(device, "");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  EXPECT_EQ(comm::port::CreateFileA("COM1", GENERIC_ALL, 0, nullptr, 1 /* CREATE_NEW */, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
