// The serial ports the system lists under HARDWARE\DEVICEMAP\SERIALCOMM; nothing is opened.
#include "port_enum.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/text/utf16.h"
#include "platform/windows_api.h"

// After <windows.h>, which it needs.
#include <setupapi.h>

namespace comm {
namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// "COMn" with n from 1 to 9: a name CreateFile takes as it is.
bool IsShortComName(const std::string& upper) {
  return upper.size() == 4 && upper.compare(0, 3, "COM") == 0 && upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

std::vector<SerialPort> ListSerialPorts(const std::vector<std::string>& values) {
  std::vector<SerialPort> ports;
  for (const std::string& name : values) {
    const std::string upper = Upper(name);
    if (name.empty() || name.find_first_of("\\:/") != std::string::npos) continue;
    if (upper == "COM1" || upper == "COM2") continue;
    ports.push_back({name, IsShortComName(upper) ? name : "\\\\.\\" + name});
  }
  SortPorts(ports);
  return ports;
}

std::vector<std::string> SerialCommValues() {
  std::vector<std::string> values;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return values;
  for (DWORD index = 0;; ++index) {
    wchar_t valueName[256];
    DWORD nameLength = 256;
    wchar_t data[256];
    DWORD dataBytes = sizeof data - sizeof(wchar_t);  // room for an ending zero the data may lack
    DWORD type = 0;
    const LONG status = RegEnumValueW(key, index, valueName, &nameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataBytes);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || type != REG_SZ) continue;  // too long for a port's name, or not text
    std::wstring text(data, dataBytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    values.push_back(text::Utf16ToUtf8(text));
  }
  RegCloseKey(key);
  return values;
}

// How an adapter's latency timer follows its name.
const std::string kLatencyTimer = ", latency timer ";

void DescribePorts(std::vector<SerialPort>& ports, const std::map<std::string, std::string>& friendlyNames) {
  for (SerialPort& port : ports) {
    const auto found = friendlyNames.find(Upper(port.name));
    if (found == friendlyNames.end()) continue;
    // "USB Serial Port (COM3)": the name is already before it in the list. An adapter's latency timer
    // (FriendlyNames) stays after it.
    std::string name = found->second;
    const auto timer = name.find(kLatencyTimer);
    const std::string after = timer == std::string::npos ? "" : name.substr(timer);
    name.erase(std::min(timer, name.size()));
    const std::string suffix = " (" + Upper(port.name) + ")";
    if (name.size() > suffix.size() && Upper(name.substr(name.size() - suffix.size())) == suffix)
      name.erase(name.size() - suffix.size());
    port.identity = name + after;
  }
}

std::map<std::string, std::string> FriendlyNames() {
  // The Ports (COM and LPT) device class.
  static const GUID kPortsClass = {
      0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
  std::map<std::string, std::string> names;
  HDEVINFO devices = SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return names;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE) continue;
    wchar_t port[64] = {};
    DWORD portBytes = sizeof port - sizeof(wchar_t);
    DWORD type = 0;
    const bool named = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(port),
                                        &portBytes) == ERROR_SUCCESS &&
                       type == REG_SZ;
    // A USB serial adapter's driver may keep its latency timer (milliseconds it holds received bytes)
    // beside the port's name.
    DWORD latency = 0, latencyBytes = sizeof latency;
    const bool timed = RegQueryValueExW(key, L"LatencyTimer", nullptr, &type,
                                        reinterpret_cast<BYTE*>(&latency), &latencyBytes) == ERROR_SUCCESS &&
                       type == REG_DWORD && latency <= 255;
    RegCloseKey(key);
    wchar_t friendly[256] = {};
    if (!named || !SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                                     reinterpret_cast<BYTE*>(friendly),
                                                     sizeof friendly - sizeof(wchar_t), nullptr))
      continue;
    names[Upper(text::Utf16ToUtf8(port))] =
        text::Utf16ToUtf8(friendly) + (timed ? kLatencyTimer + std::to_string(latency) + " ms" : "");
  }
  SetupDiDestroyDeviceInfoList(devices);
  return names;
}

std::vector<SerialPort> MachineSerialPorts() {
  std::vector<SerialPort> ports = ListSerialPorts(SerialCommValues());
  DescribePorts(ports, FriendlyNames());
  return ports;
}

}  // namespace comm
