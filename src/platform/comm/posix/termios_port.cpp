// The local port kind over POSIX termios. See termios_port.h.
#include "termios_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "deadline.h"
#include "port_errors.h"
#include "read_timeouts.h"

namespace comm {

namespace {

DWORD FromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EBUSY:
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case EIO: return ERROR_GEN_FAILURE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ErrorOfErrno(error);
  }
}

// A read or write that fails: ENXIO and ENODEV there mean the device went away, not that it was never
// there.
DWORD FromIoErrno(int error) {
  return error == ENXIO || error == ENODEV ? ERROR_DEVICE_REMOVED : FromErrno(error);
}

struct Port {
  int fd = -1;
  COMMTIMEOUTS timeouts{};
  // The line speed as last read or set, kept so that a write does not ask the driver for it again
  // on every frame.
  DWORD baud = 9600;
};

// Handles are numbers of this table, counted from a base that no pointer or descriptor in use resembles.
std::mutex tableLock;
std::map<std::uintptr_t, Port> ports;
std::uintptr_t nextHandle = 0x5E0000;

bool Lookup(HANDLE h, Port& out) {
  std::lock_guard<std::mutex> guard(tableLock);
  auto found = ports.find(reinterpret_cast<std::uintptr_t>(h));
  if (found == ports.end()) return false;
  out = found->second;
  return true;
}

// Changes the port's entry in the table; false when the handle is not in it.
template <class Change>
bool Update(HANDLE h, Change change) {
  std::lock_guard<std::mutex> guard(tableLock);
  auto found = ports.find(reinterpret_cast<std::uintptr_t>(h));
  if (found == ports.end()) return false;
  change(found->second);
  return true;
}

// Milliseconds that this many bytes take on the line at that speed, 11 bits a byte (start bit, eight
// data bits, parity and stop bit), rounded up. A port's kept speed is never 0: it starts at 9600 and
// only ever takes a speed of the table.
std::uint64_t LineMilliseconds(std::uint64_t bytes, DWORD baud) {
  return (bytes * 11 * 1000 + baud - 1) / baud;
}

struct SpeedEntry {
  DWORD baud;
  speed_t speed;
};
// clang-format off
constexpr SpeedEntry kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},      {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},    {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},  {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};
// clang-format on

DWORD BaudOf(const termios& t) {
  const speed_t speed = cfgetospeed(&t);
  for (const SpeedEntry& entry : kSpeeds)
    if (entry.speed == speed) return entry.baud;
  return 0;
}

// The system console and the virtual terminals are terminals, but no validator sits on them.
bool IsConsole(dev_t device) {
  struct stat info {};
  if (major(device) == 5 && (minor(device) == 0 || minor(device) == 1))
    return true;                                              // /dev/tty, /dev/console
  if (major(device) == 4 && minor(device) < 64) return true;  // /dev/tty0 .. tty63
  // The kernel lists the devices the console writes to; ZANBREL_CONSOLE_LIST names another list, which
  // lets the tests check this refusal on a pseudo-terminal of their own instead of the real console.
  const char* list = std::getenv("ZANBREL_CONSOLE_LIST");
  std::ifstream active(list != nullptr ? list : "/sys/class/tty/console/active");
  std::string name;
  while (active >> name) {
    if (stat(("/dev/" + name).c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device)
      return true;
  }
  return false;
}

void MakeRaw(termios& t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | IMAXBEL);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

void SetModemLine(int fd, int line, bool on) {
  // Pseudo-terminals have no modem lines: the ioctl fails there, and that is of no consequence.
  ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

}  // namespace

// Every name that is not another kind's: COM1 and COM2 come resolved to their devices, a listed port by
// its path (see serial_ports.h), as the "\\.\" form does on Windows, and so does the client's --port
// when it names a device. A name that stands for no device here ("") is refused in this kind's words.
bool TermiosPort::Claims(const std::string&) const { return true; }

HANDLE TermiosPort::Open(const std::string& path, DWORD dwDesiredAccess, DWORD dwShareMode,
                         DWORD& lastError) {
  if (path.empty()) {
    lastError = ERROR_INVALID_NAME;
    return INVALID_HANDLE_VALUE;
  }
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    lastError = FromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  if (!S_ISCHR(info.st_mode)) {
    lastError = ERROR_NOT_A_TERMINAL;
    return INVALID_HANDLE_VALUE;
  }
  if (IsConsole(info.st_rdev)) {
    lastError = ERROR_IS_CONSOLE;
    return INVALID_HANDLE_VALUE;
  }

  int flags = O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  const bool reads = (dwDesiredAccess & (GENERIC_ALL | GENERIC_READ)) != 0;
  const bool writes = (dwDesiredAccess & (GENERIC_ALL | GENERIC_WRITE)) != 0;
  flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  const int fd = open(path.c_str(), flags);
  if (fd < 0) {
    lastError = FromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  termios settings{};
  if (!isatty(fd) || tcgetattr(fd, &settings) != 0) {
    close(fd);
    lastError = ERROR_NOT_A_TERMINAL;
    return INVALID_HANDLE_VALUE;
  }
  if (dwShareMode == 0) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      close(fd);
      lastError = error == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : FromErrno(error);
      return INVALID_HANDLE_VALUE;
    }
    ioctl(fd, TIOCEXCL);
  }
  MakeRaw(settings);
  tcsetattr(fd, TCSANOW, &settings);

  std::lock_guard<std::mutex> guard(tableLock);
  const std::uintptr_t handle = nextHandle++;
  Port& port = ports[handle];
  port.fd = fd;
  if (const DWORD baud = BaudOf(settings); baud != 0) port.baud = baud;
  lastError = ERROR_SUCCESS;
  return reinterpret_cast<HANDLE>(handle);
}

DWORD TermiosPort::GetTimeouts(HANDLE hFile, COMMTIMEOUTS* lpCommTimeouts) {
  Port port;
  if (!Lookup(hFile, port)) return ERROR_INVALID_HANDLE;
  if (lpCommTimeouts == nullptr) return ERROR_INVALID_PARAMETER;
  *lpCommTimeouts = port.timeouts;
  return 0;
}

DWORD TermiosPort::SetTimeouts(HANDLE hFile, const COMMTIMEOUTS* lpCommTimeouts) {
  if (lpCommTimeouts == nullptr) return ERROR_INVALID_PARAMETER;
  const COMMTIMEOUTS timeouts = *lpCommTimeouts;
  if (!Update(hFile, [&timeouts](Port& port) { port.timeouts = timeouts; })) return ERROR_INVALID_HANDLE;
  return 0;
}

DWORD TermiosPort::GetState(HANDLE hFile, DCB* lpDCB) {
  Port port;
  if (!Lookup(hFile, port)) return ERROR_INVALID_HANDLE;
  if (lpDCB == nullptr) return ERROR_INVALID_PARAMETER;
  termios t{};
  if (tcgetattr(port.fd, &t) != 0) return FromErrno(errno);

  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = BaudOf(t);
  switch (t.c_cflag & CSIZE) {
    case CS5: dcb.ByteSize = 5; break;
    case CS6: dcb.ByteSize = 6; break;
    case CS7: dcb.ByteSize = 7; break;
    default: dcb.ByteSize = 8; break;
  }
  if ((t.c_cflag & PARENB) == 0) {
    dcb.Parity = NOPARITY;
  } else if ((t.c_cflag & CMSPAR) != 0) {
    dcb.Parity = (t.c_cflag & PARODD) != 0 ? MARKPARITY : SPACEPARITY;
  } else {
    dcb.Parity = (t.c_cflag & PARODD) != 0 ? ODDPARITY : EVENPARITY;
  }
  dcb.StopBits = (t.c_cflag & CSTOPB) != 0 ? TWOSTOPBITS : ONESTOPBIT;
  dcb.fBinary = 1;
  dcb.fParity = (t.c_iflag & INPCK) != 0;
  const bool hardwareFlow = (t.c_cflag & CRTSCTS) != 0;
  dcb.fOutxCtsFlow = hardwareFlow;
  dcb.fRtsControl = hardwareFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fOutX = (t.c_iflag & IXON) != 0;
  dcb.fInX = (t.c_iflag & IXOFF) != 0;
  dcb.XonChar = static_cast<char>(t.c_cc[VSTART]);
  dcb.XoffChar = static_cast<char>(t.c_cc[VSTOP]);
  *lpDCB = dcb;
  return 0;
}

DWORD TermiosPort::SetState(HANDLE hFile, const DCB* lpDCB) {
  Port port;
  if (!Lookup(hFile, port)) return ERROR_INVALID_HANDLE;
  if (lpDCB == nullptr || lpDCB->ByteSize < 5 || lpDCB->ByteSize > 8 || lpDCB->Parity > SPACEPARITY ||
      lpDCB->StopBits > TWOSTOPBITS)
    return ERROR_INVALID_PARAMETER;
  termios t{};
  if (tcgetattr(port.fd, &t) != 0) return FromErrno(errno);

  const SpeedEntry* speed = nullptr;
  for (const SpeedEntry& entry : kSpeeds)
    if (entry.baud == lpDCB->BaudRate) speed = &entry;
  if (speed == nullptr) return ERROR_INVALID_PARAMETER;
  cfsetispeed(&t, speed->speed);
  cfsetospeed(&t, speed->speed);

  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag = (t.c_cflag & ~CSIZE) | kSizes[lpDCB->ByteSize - 5];
  t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
  switch (lpDCB->Parity) {
    case ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: t.c_cflag |= PARENB; break;
    case MARKPARITY: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (lpDCB->StopBits == ONESTOPBIT) {
    t.c_cflag &= ~CSTOPB;
  } else {
    t.c_cflag |= CSTOPB;
  }
  if (lpDCB->fParity) {
    t.c_iflag |= INPCK;
  } else {
    t.c_iflag &= ~INPCK;
  }
  const bool hardwareFlow = lpDCB->fOutxCtsFlow || lpDCB->fRtsControl == RTS_CONTROL_HANDSHAKE;
  if (hardwareFlow) {
    t.c_cflag |= CRTSCTS;
  } else {
    t.c_cflag &= ~CRTSCTS;
  }
  t.c_iflag &= ~(IXON | IXOFF);
  if (lpDCB->fOutX) t.c_iflag |= IXON;
  if (lpDCB->fInX) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = static_cast<cc_t>(lpDCB->XonChar);
  t.c_cc[VSTOP] = static_cast<cc_t>(lpDCB->XoffChar);
  MakeRaw(t);
  if (lpDCB->fOutX) t.c_iflag |= IXON;  // asked for explicitly: keep it
  if (lpDCB->fInX) t.c_iflag |= IXOFF;

  if (tcsetattr(port.fd, TCSANOW, &t) != 0) return FromErrno(errno);
  Update(hFile, [speed](Port& kept) { kept.baud = speed->baud; });
  if (lpDCB->fDtrControl != DTR_CONTROL_HANDSHAKE)
    SetModemLine(port.fd, TIOCM_DTR, lpDCB->fDtrControl == DTR_CONTROL_ENABLE);
  if (!hardwareFlow) SetModemLine(port.fd, TIOCM_RTS, lpDCB->fRtsControl == RTS_CONTROL_ENABLE);
  return 0;
}

DWORD TermiosPort::Write(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite,
                         DWORD* lpNumberOfBytesWritten) {
  Port port;
  if (!Lookup(hFile, port)) return ERROR_INVALID_HANDLE;

  // A synchronous write returns once the bytes have left the port. Windows would wait for ever
  // without write timeouts; a device that holds its flow control line forever must not hang the
  // window, so without timeouts of its own the write waits at most a second beyond the line time
  // (11 bits a byte at the port's speed).
  const COMMTIMEOUTS& to = port.timeouts;
  std::uint64_t limitMs =
      std::uint64_t{to.WriteTotalTimeoutMultiplier} * nNumberOfBytesToWrite + to.WriteTotalTimeoutConstant;
  if (limitMs == 0) limitMs = 1000 + LineMilliseconds(nNumberOfBytesToWrite, port.baud);
  const Clock::time_point deadline = DeadlineIn(limitMs);

  const auto* bytes = static_cast<const unsigned char*>(lpBuffer);
  DWORD written = 0;
  while (written < nNumberOfBytesToWrite) {
    const ssize_t n = write(port.fd, bytes + written, nNumberOfBytesToWrite - written);
    if (n > 0) {
      written += static_cast<DWORD>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      *lpNumberOfBytesWritten = written;
      return FromIoErrno(errno);
    }
    pollfd p{port.fd, POLLOUT, 0};
    const int left = MillisecondsLeft(deadline);
    if (left == 0 || poll(&p, 1, left) == 0) {
      *lpNumberOfBytesWritten = written;
      return ERROR_TIMEOUT;
    }
    if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (p.revents & POLLOUT) == 0) {
      *lpNumberOfBytesWritten = written;
      return ERROR_GEN_FAILURE;
    }
  }
  *lpNumberOfBytesWritten = written;

  // Wait for the output queue to empty, so that the caller's pause counts from the end of the frame
  // on the line. Each wait lasts as long as the bytes still queued take on the line, so a frame costs
  // one or two wake-ups instead of one a millisecond. Pseudo-terminals hand the bytes over at once.
  int queued = 0;
  while (ioctl(port.fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return ERROR_TIMEOUT;
    const std::uint64_t lineMs = LineMilliseconds(static_cast<std::uint64_t>(queued), port.baud);
    Sleep(static_cast<DWORD>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(lineMs, left))));
  }
  return 0;
}

DWORD TermiosPort::Read(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead,
                        DWORD* lpNumberOfBytesRead) {
  Port port;
  if (!Lookup(hFile, port)) return ERROR_INVALID_HANDLE;

  const ReadPlan plan = PlanRead(port.timeouts, nNumberOfBytesToRead);
  const Clock::time_point deadline = DeadlineIn(plan.totalMs);

  auto* bytes = static_cast<unsigned char*>(lpBuffer);
  DWORD got = 0;
  DWORD result = 0;
  while (got < nNumberOfBytesToRead) {
    const ssize_t n = read(port.fd, bytes + got, nNumberOfBytesToRead - got);
    if (n > 0) {
      got += static_cast<DWORD>(n);
      // One read takes all that the driver holds: a short read in the modes that return what has
      // arrived needs no second read to learn that nothing more is there.
      if (plan.endsWithAny) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      result = FromIoErrno(errno);
      break;
    }
    // Nothing more has arrived (in the first-byte mode, nothing at all yet: it waits for one).
    if (!plan.waits) break;
    int waitMs = -1;
    if (plan.totalMs != 0) {
      waitMs = MillisecondsLeft(deadline);
      if (waitMs == 0) break;
    }
    if (plan.intervalMs != 0 && got > 0 && (waitMs < 0 || static_cast<DWORD>(waitMs) > plan.intervalMs))
      waitMs = static_cast<int>(plan.intervalMs);
    pollfd p{port.fd, POLLIN, 0};
    const int ready = poll(&p, 1, waitMs);
    if (ready == 0) {
      if (plan.intervalMs != 0 && got > 0) break;
      if (plan.totalMs != 0 && MillisecondsLeft(deadline) == 0) break;
      continue;
    }
    if (ready < 0 && errno != EINTR) {
      result = FromErrno(errno);
      break;
    }
    if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (p.revents & POLLIN) == 0) {
      result = ERROR_GEN_FAILURE;  // the device went away (a pulled USB adapter, a closed peer)
      break;
    }
  }
  // A terminal that has hung up (a USB adapter pulled out: the kernel hangs its line up) reads as the
  // end of the input, which looks like silence: the hang-up is what tells them apart.
  if (result == 0 && got == 0) {
    pollfd p{port.fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) result = ERROR_GEN_FAILURE;
  }
  *lpNumberOfBytesRead = got;
  return result;
}

DWORD TermiosPort::Close(HANDLE hObject) {
  int fd = -1;
  {
    std::lock_guard<std::mutex> guard(tableLock);
    auto found = ports.find(reinterpret_cast<std::uintptr_t>(hObject));
    if (found == ports.end()) return ERROR_INVALID_HANDLE;
    fd = found->second.fd;
    ports.erase(found);
  }
  ioctl(fd, TIOCNXCL);
  close(fd);  // also releases the flock
  return 0;
}

}  // namespace comm
