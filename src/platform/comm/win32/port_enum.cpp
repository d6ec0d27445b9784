// The serial ports the system lists under HARDWARE\DEVICEMAP\SERIALCOMM; nothing is opened.
#include "port_enum.h"

#include <algorithm>
#include <cctype>

#include "platform/text/utf16.h"
#include "platform/windows_api.h"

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

std::vector<SerialPort> MachineSerialPorts() { return ListSerialPorts(SerialCommValues()); }

}  // namespace comm
