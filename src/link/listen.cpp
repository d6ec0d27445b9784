#include "link/listen.h"

#include "port_kind.h"
#include "port_names.h"
#include "serial_ports.h"

namespace devlink {

HANDLE OpenListening(const std::string& portName, DWORD waitMs, std::string& device, std::string& reason) {
  // A name of the port list ("ttyUSB0", "COM12") opens the port the list has under it.
  std::string name = portName;
  if (name != "COM1" && name != "COM2")
    for (const comm::SerialPort& listed : comm::MachineSerialPorts())
      if (listed.name == portName) name = listed.path;
  HANDLE port = comm::port::OpenNamed(name, GENERIC_READ, 0, device);
  if (device.empty()) device = name;
  if (port == INVALID_HANDLE_VALUE) {
    reason = comm::DescribeOpenFailure(device, ::GetLastError());
    return port;
  }
  DCB settings{};
  settings.DCBlength = sizeof settings;
  comm::port::GetCommState(port, &settings);
  settings.BaudRate = 9600;
  settings.ByteSize = 8;
  settings.Parity = EVENPARITY;
  settings.StopBits = ONESTOPBIT;
  comm::port::SetCommState(port, &settings);
  // Interval MAXDWORD, multiplier MAXDWORD, constant c: a read returns with what has come as soon as a
  // byte is there, or after c with nothing.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
  timeouts.ReadTotalTimeoutConstant = waitMs;
  comm::port::SetCommTimeouts(port, &timeouts);
  return port;
}

bool ListenRead(HANDLE port, Byte* bytes, DWORD room, DWORD& got, DWORD& error) {
  got = 0;
  error = 0;
  if (comm::port::ReadFile(port, bytes, room, &got, nullptr)) return true;
  error = ::GetLastError();
  return false;
}

void CloseListening(HANDLE port) { comm::port::CloseHandle(port); }

}  // namespace devlink
