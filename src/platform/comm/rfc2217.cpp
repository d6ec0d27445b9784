// Telnet with the COM-PORT-OPTION, bytes in and bytes out. See rfc2217.h.
#include "rfc2217.h"

#include <cctype>
#include <cstdlib>

namespace comm::rfc2217 {

namespace {

bool Wanted(std::uint8_t option) { return option == kBinary || option == kComPortOption; }
// What the client lets the server do: send binary, and not send go-ahead. Never echo: an echoed frame
// would come back as if the device had said it.
bool Allowed(std::uint8_t option) { return option == kBinary || option == kSuppressGoAhead; }

void Say(Bytes& out, std::uint8_t verb, std::uint8_t option) {
  out.push_back(kIac);
  out.push_back(verb);
  out.push_back(option);
}

bool AllDigits(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

namespace {

// Whether `name` begins with the first `length` characters of the scheme, in any case.
bool BeginsWithScheme(const std::string& name, std::size_t length) {
  if (name.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != kScheme[i]) return false;
  return true;
}

// "rfc2217:", the scheme without its slashes.
constexpr std::size_t kSchemeName = sizeof "rfc2217:" - 1;

}  // namespace

bool IsRemoteName(const std::string& name) {
  // The scheme in any case, as a URL's is: "RFC2217://" is the same port. A name that has the scheme
  // but not its slashes ("rfc2217:kiosk-7:4001", as a technician may type it) is a network port's
  // name written wrong, not a device's path, and its open says so.
  return BeginsWithScheme(name, kSchemeName);
}

DWORD AddressError(const std::string& name, Address& address) {
  if (!BeginsWithScheme(name, sizeof kScheme - 1)) return net::kErrorBadAddress;
  const std::string rest = name.substr(sizeof kScheme - 1);
  std::string host, port;
  if (!rest.empty() && rest[0] == '[') {
    const auto close = rest.find(']');
    if (close == std::string::npos) return net::kErrorBadAddress;
    if (close + 1 >= rest.size() || rest[close + 1] != ':') return net::kErrorNoPortNumber;
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
    if (host.find(':') == std::string::npos) return net::kErrorBadAddress;  // brackets hold an IPv6 address
  } else {
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos) return rest.empty() ? net::kErrorBadAddress : net::kErrorNoPortNumber;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.find(':') != std::string::npos) return net::kErrorIPv6Brackets;
  }
  if (host.empty() || host.find_first_of("/[] \t") != std::string::npos) return net::kErrorBadAddress;
  if (port.empty()) return net::kErrorNoPortNumber;
  if (port.find('/') != std::string::npos) return net::kErrorPathAfterPort;
  if (!AllDigits(port)) return net::kErrorBadPortNumber;
  const long number = std::strtol(port.c_str(), nullptr, 10);
  if (number < 1 || number > 65535) return net::kErrorBadPortNumber;
  address.host = host;
  address.port = std::to_string(number);
  return 0;
}

bool ParseAddress(const std::string& name, Address& address) { return AddressError(name, address) == 0; }

namespace {
constexpr std::size_t kLongestHost = 253;
}  // namespace

std::vector<std::string> ShortForms(const std::string& name) {
  Address address;
  if (!ParseAddress(name, address)) return {};
  const std::string& host = address.host;
  const std::string port = ":" + address.port;
  const char* const cut = "\u2026";
  const bool ipv6 = host.find(':') != std::string::npos;
  const bool ipv4 = !ipv6 && host.find_first_not_of("0123456789.") == std::string::npos;
  std::vector<std::string> forms;
  // No host the network can name is longer than a DNS name (253 characters); a longer one typed at
  // --port still shows its port, and its forms do not grow with the square of its length.
  if (host.size() > kLongestHost) return {cut + port};
  if (ipv6) {
    forms.push_back("[" + host + "]" + port);
    for (std::size_t kept = host.size() - 1; kept > 0; --kept)
      forms.push_back(std::string("[") + cut + host.substr(host.size() - kept) + "]" + port);
  } else if (ipv4) {
    forms.push_back(host + port);
    for (auto dot = host.find('.'); dot != std::string::npos; dot = host.find('.', dot + 1))
      forms.push_back(cut + host.substr(dot + 1) + port);
  } else {
    forms.push_back(host + port);
    for (std::size_t kept = host.size() - 1; kept > 0; --kept)
      if (host[kept - 1] != '.' && host[kept - 1] != '-') forms.push_back(host.substr(0, kept) + cut + port);
  }
  forms.push_back(cut + port);
  return forms;
}

Bytes Telnet::Start() {
  Bytes out;
  Say(out, kWill, kBinary);
  Say(out, kDo, kBinary);
  Say(out, kWill, kComPortOption);
  ours_[kBinary] = ours_[kComPortOption] = theirs_[kBinary] = Side::Asked;
  return out;
}

void Telnet::Escape(const std::uint8_t* data, std::size_t count, Bytes& out) {
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(data[i]);
    if (data[i] == kIac) out.push_back(kIac);
  }
}

Bytes Telnet::Command(std::uint8_t code, const Bytes& value) {
  Bytes out{kIac, kSb, kComPortOption};
  Escape(&code, 1, out);
  Escape(value.data(), value.size(), out);
  out.push_back(kIac);
  out.push_back(kSe);
  return out;
}

void Telnet::Take(const std::uint8_t* in, std::size_t count, Bytes& data, Bytes& reply) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = in[i];
    switch (state_) {
      case State::Data:
        if (b == kIac) {
          state_ = State::Iac;
        } else {
          data.push_back(b);
        }
        break;
      case State::Iac:
        if (b == kIac) {
          data.push_back(kIac);
          state_ = State::Data;
        } else if (b >= kWill && b <= kDont) {
          verb_ = b;
          state_ = State::Verb;
        } else if (b == kSb) {
          sub_.clear();
          subTooLong_ = false;
          state_ = State::Sub;
        } else {
          state_ = State::Data;  // NOP, GA, BREAK, ..., and a stray SE: nothing to do
        }
        break;
      case State::Verb:
        Negotiate(verb_, b, reply);
        state_ = State::Data;
        break;
      case State::Sub:
        if (b == kIac) {
          state_ = State::SubIac;
        } else if (sub_.size() < kSubLimit) {
          sub_.push_back(b);
        } else {
          subTooLong_ = true;
        }
        break;
      case State::SubIac:
        if (b == kIac) {
          if (sub_.size() < kSubLimit) {
            sub_.push_back(kIac);
          } else {
            subTooLong_ = true;
          }
          state_ = State::Sub;
        } else if (b == kSe) {
          Subnegotiation();
          state_ = State::Data;
        } else {
          // A command inside a subnegotiation ends it unread (RFC 855 leaves this to the receiver); the
          // command itself is taken as one.
          state_ = State::Iac;
          --i;
        }
        break;
    }
  }
}

void Telnet::Negotiate(std::uint8_t verb, std::uint8_t option, Bytes& reply) {
  // DO and DONT are about what we do; WILL and WONT about what the server does. A request is answered
  // once; an answer to our own request, or a repeat of what is already so, is not answered again.
  const bool aboutUs = verb == kDo || verb == kDont;
  const bool yes = verb == kDo || verb == kWill;
  Side& side = aboutUs ? ours_[option] : theirs_[option];
  const bool accept = aboutUs ? Wanted(option) || option == kSuppressGoAhead : Allowed(option);
  const std::uint8_t agree = aboutUs ? kWill : kDo, refuse = aboutUs ? kWont : kDont;
  if (yes) {
    if (side == Side::Yes) return;
    if (side == Side::Asked) {
      side = Side::Yes;
      return;
    }
    if (accept) {
      side = Side::Yes;
      Say(reply, agree, option);
    } else {
      Say(reply, refuse, option);
    }
    return;
  }
  if (aboutUs && option == kComPortOption && side != Side::No) comPortRefused_ = true;
  if (side == Side::No) return;
  const bool wasOn = side == Side::Yes;
  side = Side::No;
  if (wasOn) Say(reply, refuse, option);
}

void Telnet::Subnegotiation() {
  if (subTooLong_ || sub_.size() < 2 || sub_[0] != kComPortOption) return;
  const std::uint8_t code = sub_[1];
  if (code <= kAnswerOffset || code > kAnswerOffset + kSetControl) return;  // notifications, others
  answers_[code - kAnswerOffset] = Bytes(sub_.begin() + 2, sub_.end());
}

Telnet::Agreement Telnet::ComPort() const {
  if (comPortRefused_) return Agreement::Refused;
  return ours_[kComPortOption] == Side::Yes ? Agreement::Agreed : Agreement::Asked;
}

const std::optional<Bytes>& Telnet::Answer(std::uint8_t code) const {
  static const std::optional<Bytes> kNone;
  return code >= kSetBaudRate && code <= kSetControl ? answers_[code] : kNone;
}

void Telnet::ForgetAnswers() {
  for (auto& answer : answers_) answer.reset();
}

}  // namespace comm::rfc2217
