// The network port's protocol on its own (Telnet with the COM-PORT-OPTION): bytes in, bytes out, no
// connection. The port over a real server, ser2net, is tests/integration/network_port_test.cpp and port_table_test.cpp.
#include <gtest/gtest.h>

#include "rfc2217.h"

namespace {

using comm::rfc2217::Address;
using comm::rfc2217::Bytes;
using comm::rfc2217::Telnet;

TEST(NetworkPortName, HostNamesIPv4AndBracketedIPv6WithAPort) {
  struct Case {
    const char* name;
    bool ok;
    const char* host;
    const char* port;
  };
  const Case cases[] = {
      {"rfc2217://127.0.0.1:4001", true, "127.0.0.1", "4001"},
      {"rfc2217://kiosk-7.example:23", true, "kiosk-7.example", "23"},
      {"rfc2217://[::1]:4001", true, "::1", "4001"},
      {"rfc2217://[fe80::1%eth0]:65535", true, "fe80::1%eth0", "65535"},
      {"rfc2217://localhost:04001", true, "localhost", "4001"},
      {"rfc2217://127.0.0.1", false, "", ""},         // no port
      {"rfc2217://127.0.0.1:", false, "", ""},        // an empty one
      {"rfc2217://:4001", false, "", ""},             // no host
      {"rfc2217://::1:4001", false, "", ""},          // IPv6 without brackets
      {"rfc2217://[127.0.0.1]:4001", false, "", ""},  // brackets hold IPv6 only
      {"rfc2217://[::1]4001", false, "", ""},
      {"rfc2217://[::1:4001", false, "", ""},
      {"rfc2217://host:0", false, "", ""},
      {"rfc2217://host:65536", false, "", ""},
      {"rfc2217://host:40x1", false, "", ""},
      {"rfc2217://host/path:4001", false, "", ""},
      {"rfc2217://", false, "", ""},
      {"telnet://host:4001", false, "", ""},
      {"COM1", false, "", ""},
  };
  for (const Case& c : cases) {
    Address address;
    EXPECT_EQ(comm::rfc2217::ParseAddress(c.name, address), c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(address.host, c.host) << c.name;
    EXPECT_EQ(address.port, c.port) << c.name;
  }
  EXPECT_TRUE(comm::rfc2217::IsRemoteName("rfc2217://nonsense"));  // the open says what is wrong
  EXPECT_FALSE(comm::rfc2217::IsRemoteName("/dev/ttyUSB0"));
}

// What a box too narrow for a network port's name shows of it, widest first: the host and the port, then
// less of the host, marked cut, the port always whole; nothing for any other name.
TEST(NetworkPortName, ShortFormsKeepThePortWholeAndMarkWhereTheHostWasCut) {
  using Forms = std::vector<std::string>;
  const std::pair<std::string, Forms> cases[] = {
      {"rfc2217://10.0.0.7:4001",
       {"10.0.0.7:4001", "\u20260.0.7:4001", "\u20260.7:4001", "\u20267:4001", "\u2026:4001"}},
      {"rfc2217://[::1]:2217", {"[::1]:2217", "[\u2026:1]:2217", "[\u20261]:2217", "\u2026:2217"}},
      {"rfc2217://bench:23",
       {"bench:23", "benc\u2026:23", "ben\u2026:23", "be\u2026:23", "b\u2026:23", "\u2026:23"}},
      {"RFC2217://Bench:0023",
       {"Bench:23", "Benc\u2026:23", "Ben\u2026:23", "Be\u2026:23", "B\u2026:23", "\u2026:23"}},
      {"rfc2217://a:1", {"a:1", "\u2026:1"}},
      // A name with digits that is no address keeps its head, as a host name does; no head ends in a dot or
      // a hyphen.
      {"rfc2217://10.0.0.7a:4001",
       {"10.0.0.7a:4001", "10.0.0.7\u2026:4001", "10.0.0\u2026:4001", "10.0\u2026:4001", "10\u2026:4001",
        "1\u2026:4001", "\u2026:4001"}},
      {"rfc2217://kiosk-7.b:1",
       {"kiosk-7.b:1", "kiosk-7\u2026:1", "kiosk\u2026:1", "kios\u2026:1", "kio\u2026:1", "ki\u2026:1",
        "k\u2026:1", "\u2026:1"}},
      // A host longer than any the network can name: only its port.
      {"rfc2217://" + std::string(254, 'a') + ":4001", {"\u2026:4001"}},
      {"rfc2217://bench:0", {}},
      {"rfc2217://bench:4001/", {}},
      {"rfc2217:bench:4001", {}},
      {"COM1", {}},
      {"/dev/ttyUSB0", {}},
      {"", {}},
  };
  for (const auto& [name, forms] : cases) EXPECT_EQ(comm::rfc2217::ShortForms(name), forms) << name;
}

// Each name refused says what is wrong with it; the scheme is read in any case, as a URL's is.
TEST(NetworkPortName, EachRefusedNameSaysWhatIsWrong) {
  namespace net = comm::net;
  const std::pair<const char*, DWORD> cases[] = {
      {"rfc2217://kiosk-7:99999", net::kErrorBadPortNumber},
      {"rfc2217://kiosk-7:0", net::kErrorBadPortNumber},
      {"rfc2217://kiosk-7:40x1", net::kErrorBadPortNumber},
      {"rfc2217://kiosk-7:4001/", net::kErrorPathAfterPort},
      {"rfc2217://kiosk-7:4001/ttyUSB0", net::kErrorPathAfterPort},
      {"rfc2217://kiosk-7", net::kErrorNoPortNumber},
      {"rfc2217://kiosk-7:", net::kErrorNoPortNumber},
      {"rfc2217://[::1]", net::kErrorNoPortNumber},
      {"rfc2217://fe80::1:4001", net::kErrorIPv6Brackets},
      {"rfc2217://", net::kErrorBadAddress},
      {"rfc2217://:4001", net::kErrorBadAddress},
      {"rfc2217://[127.0.0.1]:4001", net::kErrorBadAddress},
      {"rfc2217:kiosk-7:4001", net::kErrorBadAddress},  // the scheme without its slashes
      {"RFC2217:/kiosk-7:4001", net::kErrorBadAddress},
      {"RFC2217://kiosk-7:4001", 0},
      {"Rfc2217://[::1]:4001", 0},
  };
  for (const auto& [name, error] : cases) {
    Address address;
    EXPECT_EQ(comm::rfc2217::AddressError(name, address), error) << name;
    EXPECT_TRUE(comm::rfc2217::IsRemoteName(name)) << name;
    if (error != 0) {
      EXPECT_STRNE(comm::OwnErrorText(error), "") << name;
    }
  }
  Address address;
  ASSERT_EQ(comm::rfc2217::AddressError("RFC2217://Kiosk-7:04001", address), 0u);
  EXPECT_EQ(address.host, "Kiosk-7");
  EXPECT_EQ(address.port, "4001");
}

TEST(NetworkPortProtocol, TheClientAsksForBinaryAndTheOptionAndDoublesFFh) {
  Telnet telnet;
  EXPECT_EQ(telnet.Start(), (Bytes{0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x00, 0xFF, 0xFB, 0x2C}));
  EXPECT_EQ(telnet.ComPort(), Telnet::Agreement::Asked);
  const Bytes inhibitOn = {0xFC, 0x06, 0xC3, 0xFF, 0x7C, 0xD9};
  Bytes out;
  Telnet::Escape(inhibitOn.data(), inhibitOn.size(), out);
  EXPECT_EQ(out, (Bytes{0xFC, 0x06, 0xC3, 0xFF, 0xFF, 0x7C, 0xD9}));
  EXPECT_EQ(Telnet::Command(1, {0x00, 0x00, 0x25, 0x80}),
            (Bytes{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0x25, 0x80, 0xFF, 0xF0}));
  EXPECT_EQ(Telnet::Command(1, {0x00, 0x00, 0x00, 0xFF}),
            (Bytes{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xF0}));
}

// What ser2net sent here on a connect and after the settings (its opening, the answers to SET-BAUDRATE
// 9600 and SET-PARITY even, a modem-state notification), with serial bytes, an FFh among them, other
// commands and another option's subnegotiation between.
const Bytes kServer = {
    0xFF, 0xFB, 0x03, 0xFF, 0xFD, 0x03, 0xFF, 0xFB, 0x01, 0xFF, 0xFE, 0x01, 0xFF, 0xFD, 0x00,  // options
    0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x2C, 0xFF, 0xFA, 0x2C, 0x6B, 0x00, 0xFF, 0xF0,              // modem state
    0xFC, 0x06, 0xC3, 0xFF, 0xFF, 0x7C, 0xD9,                                                  // a frame
    0xFF, 0xFA, 0x2C, 0x65, 0x00, 0x00, 0x25, 0x80, 0xFF, 0xF0,                                // 9600
    0xFF, 0xF1, 0xFF, 0xF9, 0x11,                                                              // NOP, GA
    0xFF, 0xFA, 0x18, 0x01, 0xFF, 0xFF, 0x02, 0xFF, 0xF0,  // another option
    0xFF, 0xFA, 0x2C, 0x67, 0x03, 0xFF, 0xF0, 0x27, 0x56,  // even parity
    0xFF, 0xFD, 0x18,                                      // DO TERMINAL-TYPE
};
const Bytes kSerial = {0xFC, 0x06, 0xC3, 0xFF, 0x7C, 0xD9, 0x11, 0x27, 0x56};
// What the client owes: DO SUPPRESS-GO-AHEAD agreed, WILL SUPPRESS-GO-AHEAD agreed, ECHO refused;
// the answers to its own requests are no requests; TERMINAL-TYPE refused.
const Bytes kReplies = {0xFF, 0xFD, 0x03, 0xFF, 0xFB, 0x03, 0xFF, 0xFE, 0x01, 0xFF, 0xFC, 0x18};

struct Heard {
  Bytes data, reply;
  Telnet::Agreement comPort;
  std::optional<Bytes> baud, dataSize, parity;
};

// The server's bytes taken in reads that end where `cuts` say.
Heard Take(const std::vector<std::size_t>& cuts) {
  Telnet telnet;
  telnet.Start();
  Heard heard;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    telnet.Take(kServer.data() + from, cut - from, heard.data, heard.reply);
    from = cut;
  }
  telnet.Take(kServer.data() + from, kServer.size() - from, heard.data, heard.reply);
  heard.comPort = telnet.ComPort();
  heard.baud = telnet.Answer(1);
  heard.dataSize = telnet.Answer(2);
  heard.parity = telnet.Answer(3);
  return heard;
}

TEST(NetworkPortProtocol, TheServersStreamReadsTheSameHoweverTheReadsCutIt) {
  const Heard whole = Take({});
  EXPECT_EQ(whole.data, kSerial);
  EXPECT_EQ(whole.reply, kReplies);
  EXPECT_EQ(whole.comPort, Telnet::Agreement::Agreed);
  EXPECT_EQ(whole.baud, (Bytes{0x00, 0x00, 0x25, 0x80}));
  EXPECT_EQ(whole.dataSize, std::nullopt);
  EXPECT_EQ(whole.parity, (Bytes{0x03}));
  // Every cut into two reads, and one read a byte: a command, a doubled FFh, a subnegotiation split
  // anywhere reads as if it had come whole.
  std::vector<std::size_t> everyByte;
  for (std::size_t cut = 1; cut < kServer.size(); ++cut) {
    const Heard two = Take({cut});
    EXPECT_EQ(two.data, whole.data) << "cut at " << cut;
    EXPECT_EQ(two.reply, whole.reply) << "cut at " << cut;
    EXPECT_EQ(two.baud, whole.baud) << "cut at " << cut;
    EXPECT_EQ(two.parity, whole.parity) << "cut at " << cut;
    everyByte.push_back(cut);
  }
  const Heard bytes = Take(everyByte);
  EXPECT_EQ(bytes.data, whole.data);
  EXPECT_EQ(bytes.reply, whole.reply);
}

TEST(NetworkPortProtocol, NegotiationsAreAnsweredOnceAndARefusalOfTheOptionIsKept) {
  struct Case {
    const char* what;
    Bytes server;
    Bytes reply;
    Telnet::Agreement comPort;
  };
  const Case cases[] = {
      {"agreed twice: the second is no request",
       {0xFF, 0xFD, 0x2C, 0xFF, 0xFD, 0x2C},
       {},
       Telnet::Agreement::Agreed},
      {"refused", {0xFF, 0xFE, 0x2C}, {}, Telnet::Agreement::Refused},
      {"agreed, then withdrawn",
       {0xFF, 0xFD, 0x2C, 0xFF, 0xFE, 0x2C},
       {0xFF, 0xFC, 0x2C},
       Telnet::Agreement::Refused},
      {"no binary from the server: accepted, not answered", {0xFF, 0xFC, 0x00}, {}, Telnet::Agreement::Asked},
      {"an option offered is refused each time",
       {0xFF, 0xFB, 0x05, 0xFF, 0xFB, 0x05},
       {0xFF, 0xFE, 0x05, 0xFF, 0xFE, 0x05},
       Telnet::Agreement::Asked},
      {"WONT and DONT of what is off: nothing",
       {0xFF, 0xFC, 0x01, 0xFF, 0xFE, 0x01},
       {},
       Telnet::Agreement::Asked},
      {"a command inside a subnegotiation ends it",
       {0xFF, 0xFA, 0x2C, 0x65, 0xFF, 0xFD, 0x2C},
       {},
       Telnet::Agreement::Agreed},
  };
  for (const Case& c : cases) {
    Telnet telnet;
    telnet.Start();
    Bytes data, reply;
    telnet.Take(c.server.data(), c.server.size(), data, reply);
    EXPECT_EQ(data, Bytes{}) << c.what;
    EXPECT_EQ(reply, c.reply) << c.what;
    EXPECT_EQ(telnet.ComPort(), c.comPort) << c.what;
  }
}

TEST(NetworkPortProtocol, AnAnswerTooLongOrOfAnotherCodeIsNoAnswer) {
  Telnet telnet;
  telnet.Start();
  Bytes server = {0xFF, 0xFA, 0x2C, 0x66};
  server.insert(server.end(), 100, 0x08);  // longer than any answer: taken, not kept
  server.insert(server.end(), {0xFF, 0xF0, 0xFF, 0xFA, 0x2C, 0x6C, 0x03, 0xFF, 0xF0, 0x41});
  Bytes data, reply;
  telnet.Take(server.data(), server.size(), data, reply);
  EXPECT_EQ(data, Bytes{0x41});
  for (std::uint8_t code = 1; code <= 5; ++code) EXPECT_EQ(telnet.Answer(code), std::nullopt) << int{code};
  EXPECT_EQ(telnet.Answer(0), std::nullopt);
  EXPECT_EQ(telnet.Answer(12), std::nullopt);
}

}  // namespace
