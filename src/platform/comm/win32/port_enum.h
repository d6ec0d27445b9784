// The serial ports the system lists, on Windows (see serial_ports.h for what the window makes of them).
//
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM holds one value per port the system has (what the Device Manager
// shows): its name is the driver's device ("\Device\Serial0"), its data the port's name ("COM3"). A port
// is listed by that name, opened as COM1 is: as it is up to COM9, in the "\\.\" form from COM10 on and
// for names that are not COMn (which CreateFile knows only in that form). COM1 and COM2, in any case of
// letters, are left out (the window offers them first), as are names that could not be a port's (empty,
// or with a backslash or a colon) and a name listed twice.
//
// What a port's device is comes from SetupAPI: each device of the Ports class has its port's name
// (PortName in its device key) and a friendly name, the Device Manager's ("USB Serial Port (COM3)"),
// from which the port's name in parentheses is dropped. Nothing is opened.
//
//   ListSerialPorts    the ports named by these values' data, in natural order
//   SerialCommValues   the data of the system key's values (REG_SZ), in the key's order; none when the
//                      key is absent
//   DescribePorts      sets each port's identity from the friendly names, by port name in any case
//   FriendlyNames      the Ports class devices' friendly names by their ports' names
#pragma once

#include <map>
#include <string>
#include <vector>

#include "serial_ports.h"

namespace comm {

std::vector<SerialPort> ListSerialPorts(const std::vector<std::string>& values);
std::vector<std::string> SerialCommValues();
void DescribePorts(std::vector<SerialPort>& ports, const std::map<std::string, std::string>& friendlyNames);
std::map<std::string, std::string> FriendlyNames();

}  // namespace comm
