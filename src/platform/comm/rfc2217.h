// A network serial port's protocol, bytes in and bytes out, with no connection of its own: Telnet (RFC
// 854, 855) with binary transmission both ways (RFC 856) and the COM-PORT-OPTION (RFC 2217), as a
// serial server (ser2net, a hardware serial server) speaks it. The port that carries it over TCP is
// remote_port.h; this part does no I/O and reads no clock, so it is tested and fuzzed on its own.
//
// The client asks to send and to receive binary and offers the COM-PORT-OPTION; the server agrees (DO
// 2Ch) or refuses it (DONT 2Ch). A line setting goes out as a subnegotiation, IAC SB 2Ch code value IAC
// SE, and the server answers each with code + 100 and the value it applied. In data and inside a
// subnegotiation an FFh byte is doubled. Every other command (NOP, GA, ...), an option the client does
// not want (ECHO, ...) and a subnegotiation of another option is taken and answered as RFC 855 allows,
// or ignored; the server's notifications (line state, modem state) are ignored too.
//
// The reader keeps its state between calls: a command or a doubled FFh split across two reads of the
// connection is read as if it had come in one.
//
//   Address, ParseAddress  "rfc2217://HOST:PORT": a host name, an IPv4 address, or [IPv6]; false when
//                          the name is not one
//   AddressError           0 for such a name, else what is wrong with it (port_errors.h: no port number,
//                          one out of 1 to 65535 or not a number, a path after it, IPv6 without
//                          brackets, any other malformed name)
//   IsRemoteName           the name begins "rfc2217:", in any case (a malformed one too, such as one
//                          without the slashes: the open says why)
//   ShortForms             what a box too narrow for the whole name may show of it, widest first; none
//                          for a name that is not a network port's
//   Telnet                 one connection's protocol state
//     Start                what the client says first
//     Escape               serial bytes as they go on the connection
//     Command              one COM-PORT-OPTION command as a subnegotiation
//     Take                 bytes from the server: the serial bytes in them, and the replies owed
//     ComPort              whether the server took the COM-PORT-OPTION
//     Answer, ForgetAnswers  the value the server last answered for a command
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "port_errors.h"

namespace comm::rfc2217 {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kIac = 0xFF, kDont = 0xFE, kDo = 0xFD, kWont = 0xFC, kWill = 0xFB, kSb = 0xFA,
                              kSe = 0xF0;
inline constexpr std::uint8_t kBinary = 0x00, kEcho = 0x01, kSuppressGoAhead = 0x03, kComPortOption = 0x2C;

// COM-PORT-OPTION commands, client to server; the server answers each with the code + kAnswerOffset.
inline constexpr std::uint8_t kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4,
                              kSetControl = 5;
inline constexpr std::uint8_t kAnswerOffset = 100;
// Their values: parity none, odd, even, mark, space; stop bits one, two, one and a half; control.
inline constexpr std::uint8_t kParityNone = 1, kParityOdd = 2, kParityEven = 3, kParityMark = 4,
                              kParitySpace = 5;
inline constexpr std::uint8_t kStopOne = 1, kStopTwo = 2, kStopOneAndHalf = 3;
inline constexpr std::uint8_t kNoFlowControl = 1, kXonXoff = 2, kHardwareFlow = 3;

struct Address {
  std::string host;  // without the brackets of an IPv6 address
  std::string port;  // 1 to 65535, as digits
};

inline constexpr char kScheme[] = "rfc2217://";
bool IsRemoteName(const std::string& name);
bool ParseAddress(const std::string& name, Address& address);
DWORD AddressError(const std::string& name, Address& address);
// The scheme is the same for every network port, so the forms leave it out: HOST:PORT first ([IPv6]:PORT),
// then ever less of the host with an ellipsis where it was cut, down to "…:PORT". The port stays whole
// in every form, and a number is only ever cut whole or marked cut: a port cut to "22", or an address
// to "192.168.1.2", would read as another one. A host name keeps its head (its own label comes first:
// "kiosk-7…:4001"; never a head that ends in a dot or a hyphen), an address its tail (the servers of
// one bench share the head of their addresses: "…100.7:4001"), an IPv4 address by whole numbers.
std::vector<std::string> ShortForms(const std::string& name);

class Telnet {
 public:
  enum class Agreement { Asked, Agreed, Refused };

  // IAC WILL BINARY, IAC DO BINARY, IAC WILL COM-PORT-OPTION.
  Bytes Start();
  static void Escape(const std::uint8_t* data, std::size_t count, Bytes& out);
  static Bytes Command(std::uint8_t code, const Bytes& value);

  // Appends the serial bytes among `in` to `data`, and what the client owes the server in answer (a
  // reply to an option it offered or asked for) to `reply`. Any bytes at all are taken.
  void Take(const std::uint8_t* in, std::size_t count, Bytes& data, Bytes& reply);

  Agreement ComPort() const;
  // The value of the server's last answer to command `code` (1 to 5), if it answered since the last
  // ForgetAnswers.
  const std::optional<Bytes>& Answer(std::uint8_t code) const;
  void ForgetAnswers();

 private:
  // One side of an option (RFC 1143, simplified): not enabled, asked for and not yet answered, enabled.
  enum class Side : std::uint8_t { No, Asked, Yes };
  enum class State : std::uint8_t { Data, Iac, Verb, Sub, SubIac };
  // A subnegotiation longer than this is ended early; no answer of the COM-PORT-OPTION comes near it.
  static constexpr std::size_t kSubLimit = 64;

  void Negotiate(std::uint8_t verb, std::uint8_t option, Bytes& reply);
  void Subnegotiation();

  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  Bytes sub_;
  bool subTooLong_ = false;
  std::array<Side, 256> ours_{};    // what we do: WILL / WONT
  std::array<Side, 256> theirs_{};  // what the server does: DO / DONT
  bool comPortRefused_ = false;
  std::array<std::optional<Bytes>, 6> answers_{};
};

}  // namespace comm::rfc2217
