// Natural order of port names, the same on every platform.
#include "serial_ports.h"

#include <algorithm>
#include <cstddef>

namespace comm {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The run of digits from `at` with its leading zeros dropped; `at` moves past the run.
std::string Number(const std::string& text, std::size_t& at) {
  while (at < text.size() && text[at] == '0' && at + 1 < text.size() && IsDigit(text[at + 1])) ++at;
  const std::size_t start = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return text.substr(start, at - start);
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const std::string x = Number(a, i), y = Number(b, j);
      // Without leading zeros the longer run is the larger number; runs of one length compare as text.
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return j < b.size();
  // Names equal but for leading zeros ("ttyUSB01", "ttyUSB1") still have one order: as text.
  return a < b;
}

void SortPorts(std::vector<SerialPort>& ports) {
  std::sort(ports.begin(), ports.end(),
            [](const SerialPort& x, const SerialPort& y) { return NaturalLess(x.name, y.name); });
  ports.erase(std::unique(ports.begin(), ports.end(),
                          [](const SerialPort& x, const SerialPort& y) { return x.name == y.name; }),
              ports.end());
}

std::string UsbIdentity(const std::string& manufacturer, const std::string& product,
                        const std::string& vendorId, const std::string& productId,
                        const std::string& serial) {
  std::string name = product;
  if (!manufacturer.empty() && product.rfind(manufacturer, 0) != 0)
    name = product.empty() ? manufacturer : manufacturer + " " + product;
  std::string details;
  const auto add = [&details](const std::string& part) {
    if (!part.empty()) details += (details.empty() ? "" : ", ") + part;
  };
  if (!vendorId.empty() || !productId.empty()) add(vendorId + ":" + productId);
  add(serial);
  if (details.empty()) return name;
  return name.empty() ? "(" + details + ")" : name + " (" + details + ")";
}

}  // namespace comm
