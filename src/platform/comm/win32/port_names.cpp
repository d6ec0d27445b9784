// Port names and error texts on Windows.
//
// "COM1" and "COM2" are the system's own port names: CreateFileA opens them as they are (the
// "\\.\COMn" form is needed only from COM10 on, see port_enum.h for the ports listed after them). The reason
// for a failure is the system's message for the error code, in the user's language, as FormatMessageW gives
// it, converted to UTF-8; the layer's own codes (port_errors.h) have the same words on every platform.
#include <string>

#include "platform/text/utf16.h"
#include "port_names.h"

namespace comm {

std::string PortDevicePath(const std::string& portName) {
  if (portName == "COM1" || portName == "COM2") return portName;
  return {};
}

// The system resolves every other name itself ("\\.\COM3"), and a network port is opened by its name.
std::string PortDevice(const std::string& portName) {
  const std::string named = PortDevicePath(portName);
  return named.empty() ? portName : named;
}

std::string DescribeError(DWORD error) {
  if (const std::string own = OwnErrorText(error); !own.empty()) return own;
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::wstring text;
  if (length != 0 && message != nullptr) text.assign(message, length);
  if (message != nullptr) LocalFree(message);
  // The system ends its messages with a line break (and sometimes a blank): one line is wanted.
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  if (text.empty()) return "error " + std::to_string(error);
  return text::Utf16ToUtf8(text);
}

// Windows refuses a port that another program has open with "access denied", and tells no more of who.
std::string DescribeOpenFailure(const std::string&, DWORD error) {
  if (error == ERROR_ACCESS_DENIED) return DescribeError(error) + " (another program may have the port open)";
  return DescribeError(error);
}

}  // namespace comm
