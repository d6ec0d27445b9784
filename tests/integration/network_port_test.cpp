// The tool through a network serial port: the window logic on "rfc2217://127.0.0.1:PORT", a real
// ser2net started on 127.0.0.1 with a line of 19200 8N1, in front of id003-sim's pseudo-terminal.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "bill_road.h"
#include "host_frames.h"
#include "link/link.h"
#include "log_lines.h"
#include "main_window.h"
#include "pacer.h"
#include "port_names.h"
#include "ser2net_process.h"
#include "sim_process.h"
#include "ui/MUnit.h"
#include "wire.h"

namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// The speed of the device's side of the pseudo-terminal: what ser2net set. (A pseudo-terminal keeps no
// parity or byte size: Linux clears them on every change, so those are read from ser2net's answers.)
speed_t SpeedOf(const std::string& device) {
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios t{};
  const bool read = fd >= 0 && tcgetattr(fd, &t) == 0;
  if (fd >= 0) close(fd);
  if (!read) ADD_FAILURE() << "cannot read the line settings of " << device;
  return cfgetospeed(&t);
}

class NetworkPort : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Main->ListPorts = [] { return std::vector<comm::SerialPort>{{"ttyUSB0", "/nonexistent/ttyUSB0"}}; };
    Main->ChoosePort(server.Name());
  }
  // Channel 1's value byte is FFh: the answer to the currency request carries one.
  SimProcess sim{{"--channel", "1=0xFF"}};
  Ser2netProcess server{sim.DevicePath()};
  Pacer pacer;
  Lines taps;  // every write and read the link made, in hex, "TX ..." and "RX ..."
  base::Subscription tap = devlink::TapLine([this](devlink::Direction d, const Byte* bytes, std::size_t n) {
    taps.push_back((d == devlink::Direction::Sent ? "TX " : "RX ") + wire::Hex(bytes, n));
  });
};

TEST_F(NetworkPort, ABillsRoadGoesThroughTheServer) {
  EXPECT_EQ(Main->ComboBox1->Items.Lines(), (Lines{"COM1", "COM2", "ttyUSB0", server.Name()}));
  EXPECT_EQ(Main->ComboBox1->Text(), server.Name());
  ASSERT_TRUE(ConnectAndStackABill(sim, pacer));
  EXPECT_TRUE(Application->UnshownMessages.empty());
  EXPECT_EQ(Main->Label4->Caption(), "B102");

  EXPECT_EQ(SpeedOf(sim.DevicePath()), speed_t{B9600});

  // The taps, and so the trace, hold the serial bytes: what the device heard, frame for frame.
  Lines sent;
  for (const std::string& t : taps)
    if (t.rfind("TX ", 0) == 0) sent.push_back(t.substr(3));
  EXPECT_EQ(sent, sim.HostFrames());
}

// COM1 standing for a network port (ZANBREL_COM1=rfc2217://HOST:PORT) is that port, as if its name
// had been chosen: a bill's road through the server. The item chosen stays COM1.
TEST_F(NetworkPort, COM1StandingForANetworkPortIsThatPort) {
  ASSERT_EQ(setenv("ZANBREL_COM1", server.Name().c_str(), 1), 0);
  Main->ChoosePort("COM1");
  ASSERT_EQ(Main->ComboBox1->Text(), "COM1");
  EXPECT_TRUE(ConnectAndStackABill(sim, pacer));
  unsetenv("ZANBREL_COM1");
  EXPECT_TRUE(Application->UnshownMessages.empty());
  EXPECT_EQ(Main->Label4->Caption(), "B102");
  EXPECT_EQ(SpeedOf(sim.DevicePath()), speed_t{B9600});
}

TEST_F(NetworkPort, TheServerAppliesTheLineSettingsAndReportsThem) {
  const HANDLE port = CreateFileA(server.Name().c_str(), GENERIC_ALL, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(port, INVALID_HANDLE_VALUE) << comm::DescribeError(GetLastError());
  // As ser2net was started: 19200 8N1.
  DCB dcb{};
  ASSERT_TRUE(GetCommState(port, &dcb));
  EXPECT_EQ(dcb.BaudRate, 19200u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_EQ(SpeedOf(sim.DevicePath()), speed_t{B19200});
  CloseHandle(port);

  // The open's settings, as the link makes them.
  TLinkState link{};
  ASSERT_TRUE(devlink::OpenPort(link, server.Name()).opened);
  dcb = {};
  ASSERT_TRUE(GetCommState(link.PortHandle, &dcb));
  EXPECT_EQ(dcb.BaudRate, 9600u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, EVENPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_FALSE(dcb.fOutxCtsFlow || dcb.fOutX || dcb.fInX);
  EXPECT_EQ(SpeedOf(sim.DevicePath()), speed_t{B9600});
  // A byte size no line has is refused before it goes out.
  dcb.ByteSize = 9;
  EXPECT_FALSE(SetCommState(link.PortHandle, &dcb));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  devlink::ClosePort(link);
}

TEST_F(NetworkPort, FFhCrossesBothWaysAsOneByte) {
  Main->ConButton->Click();
  ASSERT_TRUE(pacer.UntilLogged(logline::kIdling));
  ASSERT_EQ(Main->ListBox1->Items.Count(), 8);
  EXPECT_EQ(Main->ListBox1->Items[0], "01 - 2550");  // the device's FFh, undoubled
  Main->InhibButton->Click();
  ASSERT_TRUE(pacer.UntilLogged(logline::kInhibit));
  const Lines frames = sim.HostFrames();
  EXPECT_EQ(std::count(frames.begin(), frames.end(), hostframe::kInhibitOn),
            1);  // doubled on the way, one on the line
  // The device echoes C3h FFh: read back as the frame it is.
  EXPECT_NE(std::find(taps.begin(), taps.end(), "RX " + hostframe::kInhibitOn), taps.end());
  EXPECT_NE(std::find(taps.begin(), taps.end(), "TX " + hostframe::kInhibitOn), taps.end());
}

TEST_F(NetworkPort, TheServerStoppedMidSessionIsALostPortAsAPulledAdapterIs) {
  Main->ConButton->Click();
  ASSERT_TRUE(pacer.UntilLogged(logline::kIdling));
  server.Stop();
  // What came before the end is still read; then every read and write fails with the code of a
  // connection that ended, which names the server, not a cable.
  Byte buffer[256];
  DWORD got = 0;
  BOOL read = TRUE;
  for (int i = 0; i < 100 && read; ++i) {
    read = ReadFile(Main->PortHandle, buffer, sizeof buffer, &got, nullptr);
    if (read) std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(read);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(GetLastError(), comm::net::kErrorConnectionLost);
  DWORD written = 1;
  EXPECT_FALSE(WriteFile(Main->PortHandle, buffer, 5, &written, nullptr));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(GetLastError(), comm::net::kErrorConnectionLost);
  // The next poll finds the port lost: the window disconnects by itself and says so, as for a pulled
  // adapter.
  std::vector<std::string> lost;
  const base::Subscription heard = Main->ListenToPortLost(
      [&lost](const std::string& port, const std::string& reason) { lost.push_back(port + ": " + reason); });
  EXPECT_TRUE(pacer.Until([] { return !Main->Connected; }, 2));
  EXPECT_FALSE(Main->Timer1->Enabled());
  EXPECT_EQ(
      lost,
      (Lines{server.Name() +
             ": the connection to the serial server ended (the server stopped, or the network failed)"}));
  ASSERT_EQ(Application->UnshownMessages.size(), 1u);
  EXPECT_EQ(Application->UnshownMessages[0].text.rfind("Порт потерян!!!\n", 0), 0u);
  Application->UnshownMessages.clear();
}

// Has `listener` listen on a free port of 127.0.0.1 with a queue of `backlog`; its address.
sockaddr_in ListenOnLoopback(int listener, int backlog) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener, backlog);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  return address;
}

// A socket on 127.0.0.1 that listens and never accepts, its one place in the queue taken: the next
// connection gets no answer at all, as from a host that is down.
class Unanswered {
 public:
  Unanswered() {
    sockaddr_in address = ListenOnLoopback(listener_, 0);
    port_ = ntohs(address.sin_port);
    for (int& fd : fillers_) {
      fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    std::this_thread::sleep_for(50ms);
  }
  ~Unanswered() {
    for (int fd : fillers_) close(fd);
    close(listener_);
  }
  int Port() const { return port_; }

 private:
  int listener_ = socket(AF_INET, SOCK_STREAM, 0);
  int fillers_[2] = {-1, -1};
  int port_ = 0;
};

// A serial server on 127.0.0.1 that takes the COM-PORT-OPTION and then answers every round of line
// settings with `answers` (the same every time, whatever was asked), or never answers them at all: a
// server that leaves its line as it was.
class ComPortServer {
 public:
  explicit ComPortServer(std::optional<wire::Bytes> answers) : answers_(std::move(answers)) {
    port_ = ntohs(ListenOnLoopback(listener_, 4).sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ComPortServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  std::string Name() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

 private:
  // Each connection in turn: DO COM-PORT-OPTION, then the answers after each SET-BAUDRATE heard.
  void Serve() {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (poll(&waiting, 1, 50) <= 0) continue;
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      const wire::Bytes agree = {0xFF, 0xFD, 0x2C};
      (void)!write(client, agree.data(), agree.size());
      wire::Bytes heard;
      std::size_t looked = 0;
      for (bool open = true; open && !stop_;) {
        pollfd reading{client, POLLIN, 0};
        if (poll(&reading, 1, 50) <= 0) continue;
        std::uint8_t bytes[512];
        const ssize_t n = read(client, bytes, sizeof bytes);
        open = n > 0;
        if (open) heard.insert(heard.end(), bytes, bytes + n);
        for (; looked + 4 <= heard.size(); ++looked) {
          const bool setBaud = heard[looked] == 0xFF && heard[looked + 1] == 0xFA &&
                               heard[looked + 2] == 0x2C && heard[looked + 3] == 1;
          if (setBaud && answers_) (void)!write(client, answers_->data(), answers_->size());
        }
      }
      close(client);
    }
  }

  std::optional<wire::Bytes> answers_;
  int listener_ = socket(AF_INET, SOCK_STREAM, 0);
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The answers of a server whose line is 19200 8N1 without flow control, whatever it is asked.
wire::Bytes Answers19200N81() {
  wire::Bytes answers;
  const std::vector<wire::Bytes> values = {
      {0x65, 0x00, 0x00, 0x4B, 0x00}, {0x66, 8}, {0x67, 1}, {0x68, 1}, {0x69, 1}};
  for (const wire::Bytes& value : values) {
    answers.insert(answers.end(), {0xFF, 0xFA, 0x2C});
    answers.insert(answers.end(), value.begin(), value.end());
    answers.insert(answers.end(), {0xFF, 0xF0});
  }
  return answers;
}

TEST(NetworkPortOpen, EachFailureSaysWhyAndTheWindowStaysIdle) {
  SimProcess sim;
  Ser2netProcess plain(sim.DevicePath(), "telnet");  // Telnet without the COM-PORT-OPTION
  Unanswered silent;
  ComPortServer unset(std::nullopt), elsewhere(Answers19200N81());
  const std::string nowhere =
      std::string(64, 'x') + ".invalid";  // a label too long to look up: no query leaves
  struct Case {
    std::string name, reason;
  };
  const Case cases[] = {
      {"rfc2217://127.0.0.1:" + std::to_string(FreeLocalPort()),
       "the connection was refused (no serial server on that port)"},
      {"rfc2217://" + nowhere + ":4001", "the host name does not resolve"},
      {plain.Name(), "the server refuses the COM-PORT-OPTION (RFC 2217)"},
      {"rfc2217://127.0.0.1:" + std::to_string(silent.Port()), "no connection within 3 s"},
      {"rfc2217://127.0.0.1:4001/", "nothing may follow the port number (rfc2217://HOST:PORT, no path)"},
      {"rfc2217://127.0.0.1:99999", "the port number is not one of 1 to 65535"},
      {"rfc2217://127.0.0.1", "no port number after the host (rfc2217://HOST:PORT)"},
      {"rfc2217://", "not a network port (rfc2217://HOST:PORT, [IPv6]:PORT)"},
      {unset.Name(), "the server did not apply 9600 8E1 (it did not answer)"},
      {elsewhere.Name(), "the server did not apply 9600 8E1 (it answered 19200 8N1)"},
  };
  // COM1 standing for a network name written without the scheme's slashes: the network port's reason,
  // not the "no such device" of a path.
  ASSERT_EQ(setenv("ZANBREL_COM1", "rfc2217:127.0.0.1:4001", 1), 0);
  Application->UnshownMessages.clear();
  Application->CreateForm(Main);
  Main->ChoosePort("COM1");
  Main->ConButton->Click();
  unsetenv("ZANBREL_COM1");
  EXPECT_FALSE(Main->Connected);
  ASSERT_EQ(Application->UnshownMessages.size(), 1u);
  EXPECT_EQ(
      Application->UnshownMessages[0].text,
      "Ошибка подключения!!!\nrfc2217:127.0.0.1:4001: not a network port (rfc2217://HOST:PORT, [IPv6]:PORT)");
  delete Main;
  Main = nullptr;

  for (const Case& c : cases) {
    Application->UnshownMessages.clear();
    Application->CreateForm(Main);
    Main->ChoosePort(c.name);
    Main->ConButton->Click();
    EXPECT_FALSE(Main->Connected) << c.name;
    EXPECT_EQ(Main->ConButton->Caption(), "Connect") << c.name;
    ASSERT_EQ(Application->UnshownMessages.size(), 1u) << c.name;
    EXPECT_EQ(Application->UnshownMessages[0].text, "Ошибка подключения!!!\n" + c.name + ": " + c.reason);
    delete Main;
    Main = nullptr;
  }
}

// A server that streams serial bytes and never takes the option: the open waits its 3 s and fails
// with "did not answer", and the waiting does not spin once the bytes waiting reach their limit.
TEST(NetworkPortOpen, AServerThatStreamsBeforeItAnswersCostsNoSpinning) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int port = ntohs(ListenOnLoopback(listener, 1).sin_port);
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    const int client = accept(listener, nullptr, nullptr);
    const std::vector<std::uint8_t> noise(4096, 0x55);
    while (!stop && client >= 0) {
      pollfd room{client, POLLOUT, 0};
      if (poll(&room, 1, 50) > 0 && write(client, noise.data(), noise.size()) < 0) break;
    }
    if (client >= 0) close(client);
  });
  auto threadCpu = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  const auto cpuBefore = threadCpu();
  const auto start = std::chrono::steady_clock::now();
  const std::string name = "rfc2217://127.0.0.1:" + std::to_string(port);
  const HANDLE handle = CreateFileA(name.c_str(), GENERIC_ALL, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  const DWORD error = GetLastError();
  const auto wall = std::chrono::steady_clock::now() - start;
  const auto cpu = threadCpu() - cpuBefore;
  stop = true;
  flood.join();
  close(listener);
  EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, comm::net::kErrorNoAnswer);
  EXPECT_GE(wall, 2900ms);
  std::printf("[ figures ] a streaming server's 3 s negotiation: %lld ms of CPU\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(cpu).count()));
  EXPECT_LT(cpu, 1000ms);  // a spinning wait takes the whole 3 s of a core
}

}  // namespace
