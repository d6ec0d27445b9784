// The network serial port over a TCP connection (net_socket.h) and the protocol (rfc2217.h). See
// remote_port.h.
#include "remote_port.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "deadline.h"
#include "net_socket.h"
#include "port_errors.h"
#include "read_timeouts.h"
#include "rfc2217.h"

namespace comm {

namespace {

using rfc2217::Bytes;
using rfc2217::Telnet;

// Serial bytes taken from the connection and not read yet are kept up to this; past it the connection
// is left unread, so the server's own buffer and TCP hold the rest back instead of memory filling up.
constexpr std::size_t kPendingLimit = 64 * 1024;
// A write without write timeouts of its own gives up after this, as a local port's does.
constexpr int kWriteLimitMs = 1000;
// A write that finds no question out asks the server for its line's speed (SET-BAUDRATE 0, which
// changes nothing), behind the serial bytes in the same segment: the answer's time is a new measure of
// the round trip, and a question left unanswered says the server has stopped taking what it is sent.
// Past this long (or four round trips, if longer) a write is held back instead of queued behind what
// the server has not taken, so that no request reaches the device long after it was made.
constexpr DWORD kNotTakingMs = 1000;

struct Port {
  net::Socket socket = net::kNoSocket;
  Telnet telnet;
  Bytes pending;   // serial bytes that came and no read has taken
  DWORD lost = 0;  // once the connection has ended: the error reads and writes give
  COMMTIMEOUTS timeouts{};
  DCB dcb{};
  // The connection's round trip: measured by the open's line settings, kept current by the probes.
  DWORD roundTripMs = 0;
  bool measured = false;
  std::optional<Clock::time_point> probeSent;  // a probe whose answer has not come yet
};

std::mutex tableLock;
std::map<std::uintptr_t, std::shared_ptr<Port>> ports;
// Odd numbers: no handle of the system (a multiple of 4) and none of the local ports' table is one.
std::uintptr_t nextHandle = 0x7E0001;

std::shared_ptr<Port> Find(HANDLE handle) {
  std::lock_guard<std::mutex> guard(tableLock);
  const auto found = ports.find(reinterpret_cast<std::uintptr_t>(handle));
  return found == ports.end() ? nullptr : found->second;
}

// A failed send: an ended connection is remembered; a send that timed out is only this send's failure.
DWORD Failed(Port& port, DWORD error) {
  if (error == net::kLineLost && port.lost == 0) port.lost = error;
  return error;
}

// A new measure of the round trip. A longer one is taken at once, so that the next pause covers it; a
// shorter one half the way, so that one quick answer does not shorten the pause that the usual ones
// need. An answer that took longer than a server that takes requests gives is no measure: it waited
// out a freeze of the server, which says nothing of the network.
void NoteRoundTrip(Port& port, Clock::duration took) {
  const auto ms = static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(took).count());
  if (ms > kNotTakingMs) return;
  if (!port.measured || ms >= port.roundTripMs)
    port.roundTripMs = ms;
  else
    port.roundTripMs -= (port.roundTripMs - ms) / 2;
  port.measured = true;
}

// Takes everything that has arrived (up to the pending limit), keeps the serial bytes and sends the
// replies the protocol owes. An ended connection is remembered in `lost`.
void Pump(Port& port) {
  std::uint8_t buffer[4096];
  while (port.lost == 0 && port.pending.size() < kPendingLimit) {
    std::size_t got = 0;
    const DWORD error = net::Receive(port.socket, buffer, sizeof buffer, got);
    if (error != 0) {
      port.lost = error;
      break;
    }
    if (got == 0) break;
    Bytes reply;
    port.telnet.Take(buffer, got, port.pending, reply);
    if (!reply.empty()) Failed(port, net::Send(port.socket, reply.data(), reply.size(), kWriteLimitMs));
    if (port.probeSent && port.telnet.Answer(rfc2217::kSetBaudRate)) {
      NoteRoundTrip(port, Clock::now() - *port.probeSent);
      port.probeSent.reset();
    }
    if (got < sizeof buffer) break;  // all there was: no second call to learn that nothing more is there
  }
}

// Pumps until `done` holds, the connection ends, or the time is up; true when `done` held. With the
// serial bytes already waiting at their limit (a server that streams before it answers), Pump reads
// no more and the socket stays readable: the wait is then a pause, so the loop does not spin.
template <class Done>
bool Await(Port& port, int limitMs, Done done) {
  constexpr int kFullPauseMs = 10;
  const Clock::time_point deadline = DeadlineIn(static_cast<std::uint64_t>(limitMs));
  for (;;) {
    Pump(port);
    if (done()) return true;
    const int left = MillisecondsLeft(deadline);
    if (port.lost != 0 || left == 0) return false;
    if (port.pending.size() >= kPendingLimit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, kFullPauseMs)));
    } else {
      net::WaitReadable(port.socket, left);
    }
  }
}

std::uint8_t ParityCode(BYTE parity) {
  switch (parity) {
    case ODDPARITY: return rfc2217::kParityOdd;
    case EVENPARITY: return rfc2217::kParityEven;
    case MARKPARITY: return rfc2217::kParityMark;
    case SPACEPARITY: return rfc2217::kParitySpace;
    default: return rfc2217::kParityNone;
  }
}

std::uint8_t StopCode(BYTE stopBits) {
  switch (stopBits) {
    case TWOSTOPBITS: return rfc2217::kStopTwo;
    case ONE5STOPBITS: return rfc2217::kStopOneAndHalf;
    default: return rfc2217::kStopOne;
  }
}

std::uint8_t ControlCode(const DCB& dcb) {
  if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) return rfc2217::kHardwareFlow;
  if (dcb.fOutX || dcb.fInX) return rfc2217::kXonXoff;
  return rfc2217::kNoFlowControl;
}

// The five line settings as the COM-PORT-OPTION carries them, SET-BAUDRATE to SET-CONTROL.
using Values = std::array<Bytes, 5>;
// Each setting's value 0 asks the server for the one it has.
const Values kAskAll = {Bytes{0, 0, 0, 0}, Bytes{0}, Bytes{0}, Bytes{0}, Bytes{0}};

Values ValuesOf(const DCB& dcb) {
  const DWORD baud = dcb.BaudRate;
  return {Bytes{static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
                static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)},
          Bytes{dcb.ByteSize}, Bytes{ParityCode(dcb.Parity)}, Bytes{StopCode(dcb.StopBits)},
          Bytes{ControlCode(dcb)}};
}

// `dcb` with the settings the server reported; a value of a length or a code it should not have leaves
// that setting as it was.
DCB WithValues(DCB dcb, const Values& values) {
  if (values[0].size() == 4)
    dcb.BaudRate =
        DWORD{values[0][0]} << 24 | DWORD{values[0][1]} << 16 | DWORD{values[0][2]} << 8 | values[0][3];
  const auto code = [&values](int at) { return values[at].size() == 1 ? values[at][0] : 0; };
  if (code(1) >= 5 && code(1) <= 8) dcb.ByteSize = code(1);
  if (code(2) >= rfc2217::kParityNone && code(2) <= rfc2217::kParitySpace)
    dcb.Parity = static_cast<BYTE>(code(2) - rfc2217::kParityNone);  // NOPARITY .. SPACEPARITY
  if (code(3) == rfc2217::kStopOne) dcb.StopBits = ONESTOPBIT;
  if (code(3) == rfc2217::kStopTwo) dcb.StopBits = TWOSTOPBITS;
  if (code(3) == rfc2217::kStopOneAndHalf) dcb.StopBits = ONE5STOPBITS;
  if (code(4) >= rfc2217::kNoFlowControl && code(4) <= rfc2217::kHardwareFlow) {
    dcb.fOutX = dcb.fInX = code(4) == rfc2217::kXonXoff;
    dcb.fOutxCtsFlow = code(4) == rfc2217::kHardwareFlow;
    dcb.fRtsControl = code(4) == rfc2217::kHardwareFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  }
  return dcb;
}

// Each of the host's addresses in turn, within the connect limit for all of them.
net::Socket Connect(const rfc2217::Address& address, DWORD& error) {
  std::vector<net::Endpoint> endpoints;
  error = net::Resolve(address.host, address.port, endpoints);
  if (error != 0) return net::kNoSocket;
  const Clock::time_point deadline = DeadlineIn(kConnectLimitMs);
  error = net::kErrorConnectTimeout;
  for (const net::Endpoint& endpoint : endpoints) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) {
      error = net::kErrorConnectTimeout;
      break;
    }
    const net::Socket socket = net::ConnectTo(endpoint, left, error);
    if (socket != net::kNoSocket) return socket;
  }
  return net::kNoSocket;
}

// Sends the five commands and waits for the five answers, within the answers' limit.
DWORD Exchange(Port& port, const Values& asked, Values& answered) {
  if (port.lost != 0) return port.lost;
  Bytes out;
  for (std::uint8_t code = rfc2217::kSetBaudRate; code <= rfc2217::kSetControl; ++code) {
    const Bytes command = Telnet::Command(code, asked[code - 1]);
    out.insert(out.end(), command.begin(), command.end());
  }
  Telnet& telnet = port.telnet;
  telnet.ForgetAnswers();
  port.probeSent.reset();
  const Clock::time_point sent = Clock::now();
  if (const DWORD error = net::Send(port.socket, out.data(), out.size(), kWriteLimitMs); error != 0)
    return Failed(port, error);
  const bool all = Await(port, kAnswerLimitMs, [&telnet] {
    for (std::uint8_t code = rfc2217::kSetBaudRate; code <= rfc2217::kSetControl; ++code)
      if (!telnet.Answer(code)) return false;
    return true;
  });
  if (!all) return port.lost != 0 ? port.lost : net::kErrorNoAnswer;
  // Only a question measures: a server that applies settings may first wait for its line.
  if (&asked == &kAskAll) NoteRoundTrip(port, Clock::now() - sent);
  for (std::uint8_t code = rfc2217::kSetBaudRate; code <= rfc2217::kSetControl; ++code)
    answered[code - 1] = *telnet.Answer(code);
  return 0;
}

}  // namespace

bool RemotePort::Claims(const std::string& device) const { return rfc2217::IsRemoteName(device); }

HANDLE RemotePort::Open(const std::string& name, DWORD, DWORD, DWORD& error) {
  rfc2217::Address address;
  if ((error = rfc2217::AddressError(name, address)) != 0) return INVALID_HANDLE_VALUE;
  auto port = std::make_shared<Port>();
  port->socket = Connect(address, error);
  if (port->socket == net::kNoSocket) return INVALID_HANDLE_VALUE;

  const Bytes start = port->telnet.Start();
  error = net::Send(port->socket, start.data(), start.size(), kWriteLimitMs);
  if (error == 0 &&
      !Await(*port, kAnswerLimitMs, [&port] { return port->telnet.ComPort() != Telnet::Agreement::Asked; }))
    error = port->lost != 0 ? net::kErrorClosed : net::kErrorNoAnswer;
  if (error == 0 && port->telnet.ComPort() == Telnet::Agreement::Refused) error = net::kErrorNoComPort;
  if (error != 0) {
    net::Close(port->socket);
    return INVALID_HANDLE_VALUE;
  }

  DCB& dcb = port->dcb;
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = 9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = 1;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;

  std::lock_guard<std::mutex> guard(tableLock);
  const std::uintptr_t handle = nextHandle;
  nextHandle += 2;
  ports[handle] = std::move(port);
  error = 0;
  return reinterpret_cast<HANDLE>(handle);
}

namespace {
// A record of the port copied out (to `out`) or in (from `in`), as the Get/Set calls do.
template <class Record>
DWORD Copy(HANDLE handle, Record Port::*field, Record* out, const Record* in) {
  const auto port = Find(handle);
  if (!port) return ERROR_INVALID_HANDLE;
  if (out == nullptr && in == nullptr) return ERROR_INVALID_PARAMETER;
  if (out != nullptr) *out = (*port).*field;
  if (in != nullptr) (*port).*field = *in;
  return 0;
}
}  // namespace

DWORD RemotePort::GetTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) {
  return Copy<COMMTIMEOUTS>(handle, &Port::timeouts, timeouts, nullptr);
}
DWORD RemotePort::SetTimeouts(HANDLE handle, const COMMTIMEOUTS* timeouts) {
  return Copy<COMMTIMEOUTS>(handle, &Port::timeouts, nullptr, timeouts);
}

DWORD RemotePort::GetState(HANDLE handle, DCB* dcb) {
  const auto port = Find(handle);
  if (!port) return ERROR_INVALID_HANDLE;
  if (dcb == nullptr) return ERROR_INVALID_PARAMETER;
  Values answered;
  if (const DWORD error = Exchange(*port, kAskAll, answered); error != 0) return error;
  port->dcb = WithValues(port->dcb, answered);
  *dcb = port->dcb;
  return 0;
}

DWORD RemotePort::SetState(HANDLE handle, const DCB* dcb) {
  const auto port = Find(handle);
  if (!port) return ERROR_INVALID_HANDLE;
  if (dcb == nullptr || dcb->ByteSize < 5 || dcb->ByteSize > 8) return ERROR_INVALID_PARAMETER;
  const Values asked = ValuesOf(*dcb);
  Values answered;
  if (const DWORD error = Exchange(*port, asked, answered); error != 0) return error;
  if (answered != asked) return net::kErrorLineNotSet;  // the server applied something else
  port->dcb = *dcb;
  return 0;
}

DWORD RemotePort::Write(HANDLE handle, const void* bytes, DWORD count, DWORD* written) {
  const auto port = Find(handle);
  if (!port) return ERROR_INVALID_HANDLE;
  // A server that has left the last question unanswered too long, or whose window is full, takes
  // nothing: the request is not queued behind what it has not taken.
  Pump(*port);
  if (port->lost != 0) return port->lost;
  Bytes out;
  Telnet::Escape(static_cast<const std::uint8_t*>(bytes), count, out);
  const Clock::time_point now = Clock::now();
  const auto notTaking = std::chrono::milliseconds(std::max<DWORD>(kNotTakingMs, 4 * port->roundTripMs));
  if ((port->probeSent && now - *port->probeSent > notTaking) || net::Unsent(port->socket) > 0)
    return net::kErrorNotTaking;
  const bool probe = !port->probeSent;
  if (probe) {
    const Bytes ask = Telnet::Command(rfc2217::kSetBaudRate, Bytes{0, 0, 0, 0});
    out.insert(out.end(), ask.begin(), ask.end());
    port->telnet.ForgetAnswers();
  }
  const COMMTIMEOUTS& to = port->timeouts;
  std::uint64_t limitMs =
      std::uint64_t{to.WriteTotalTimeoutMultiplier} * count + to.WriteTotalTimeoutConstant;
  if (limitMs == 0) limitMs = kWriteLimitMs;
  const DWORD error = net::Send(port->socket, out.data(), out.size(),
                                static_cast<int>(std::min<std::uint64_t>(limitMs, 0x7FFFFFFF)));
  if (error != 0) return Failed(*port, error);
  if (probe) port->probeSent = now;
  *written = count;
  return 0;
}

void RemotePort::Pause(HANDLE handle, DWORD ms) {
  const auto port = Find(handle);
  const Clock::time_point deadline = DeadlineIn(ms);
  if (!port) return ::Sleep(ms);
  for (int left = MillisecondsLeft(deadline); left > 0; left = MillisecondsLeft(deadline)) {
    if (port->lost != 0 || port->pending.size() >= kPendingLimit) {
      ::Sleep(static_cast<DWORD>(left));
      break;
    }
    net::WaitReadable(port->socket, left);
    Pump(*port);
  }
}

DWORD RemotePort::RoundTripMs(HANDLE handle) {
  const auto port = Find(handle);
  return port ? port->roundTripMs : 0;
}

DWORD RemotePort::Read(HANDLE handle, void* bytes, DWORD count, DWORD* gotOut) {
  DWORD got = 0;
  const auto port = Find(handle);
  if (!port) return ERROR_INVALID_HANDLE;
  const ReadPlan plan = PlanRead(port->timeouts, count);
  const Clock::time_point deadline = DeadlineIn(plan.totalMs);
  auto* out = static_cast<std::uint8_t*>(bytes);
  for (;;) {
    Pump(*port);
    const std::size_t take = std::min<std::size_t>(count - got, port->pending.size());
    // Nothing taken, nothing copied: a buffer that never held a byte has no storage to copy from.
    if (take > 0) std::memcpy(out + got, port->pending.data(), take);
    port->pending.erase(port->pending.begin(), port->pending.begin() + static_cast<std::ptrdiff_t>(take));
    got += static_cast<DWORD>(take);
    if (got == count || !plan.waits || (plan.endsWithAny && got > 0)) break;
    if (port->lost != 0 && port->pending.empty()) break;
    int waitMs = 1000;
    if (plan.totalMs != 0) {
      waitMs = MillisecondsLeft(deadline);
      if (waitMs == 0) break;
    }
    if (plan.intervalMs != 0 && got > 0) {
      if (take == 0) break;  // nothing came within the interval
      waitMs = std::min<int>(waitMs, static_cast<int>(plan.intervalMs));
    }
    net::WaitReadable(port->socket, waitMs);
  }
  *gotOut = got;
  if (got == 0 && port->pending.empty() && port->lost != 0) return port->lost;
  return 0;
}

DWORD RemotePort::Close(HANDLE handle) {
  std::shared_ptr<Port> port;
  {
    std::lock_guard<std::mutex> guard(tableLock);
    const auto found = ports.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == ports.end()) return ERROR_INVALID_HANDLE;
    port = found->second;
    ports.erase(found);
  }
  net::Close(port->socket);
  return 0;
}

}  // namespace comm
