// Fuzz target: the connection sequence's reading of the version texts and the channel values.
//
// Two ways in, chosen by the first byte of the input (bit 0):
//   0  the reading functions themselves on an arbitrary 256-byte buffer (the rest of the input, zero
//      filled): VersionText for the software and boot version positions and for edge ranges, and
//      ChannelItem for channels 1 to 8, each checked against what the length-prefixed view gives;
//   1  the whole connect of TMain, its buttons and polling, with the device's answers from the input,
//      through the fuzz-only serial operations of fuzz_serial.cpp (ReadFile hands out the fuzzer's
//      bytes, Sleep returns at once, so the second-long connect costs nothing). The rest of the input
//      is: a count of arrivals (modulo 32), then each arrival as its length and its bytes; then a count
//      of timer ticks (modulo 16). Afterwards the window must be connected and polling, hold exactly
//      eight well-formed channel items and two version labels of valid UTF-8 with no zero byte, and
//      a log of table lines only; a disconnect must then leave it idle.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "decode/decoder.h"
#include "fuzz_input.h"
#include "fuzz_serial.h"
#include "link/view.h"
#include "platform/text/cp1251.h"
#include "ui/MUnit.h"

namespace {

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "connection_fuzz: %s\n", what.c_str());
  std::abort();
}

bool ValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
    i += n;
  }
  return true;
}

// The piece of the view from `first` with the count last - first + 1: positions start to
// min(start + count - 1, L), a start below 1 counting as 1 and a negative count as 0; cut at the first zero.
std::string ExpectedVersionBytes(const Byte* buffer, int first, int last) {
  const int length = buffer[0];
  const int start = std::max(first, 1);
  const int count = std::max(last - first + 1, 0);
  std::string bytes;
  for (int i = start; i <= std::min(start + count - 1, length); ++i) {
    if (buffer[i] == 0) break;
    bytes.push_back(static_cast<char>(buffer[i]));
  }
  return bytes;
}

void CheckVersion(const Byte* buffer, int first, int last) {
  const std::string shown = VersionText(buffer, first, last);
  const std::string bytes = ExpectedVersionBytes(buffer, first, last);
  if (shown != text::Cp1251ToUtf8(bytes))
    Finding("version text of positions " + std::to_string(first) + ".." + std::to_string(last) + " is wrong");
  if (!ValidUtf8(shown) || shown.find('\0') != std::string::npos)
    Finding("version text is not valid UTF-8 without zero bytes");
}

std::string ExpectedChannel(const Byte* buffer, int k) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%02d - ", k);
  const int position = 1 + 4 * k;
  if (position > buffer[0]) return std::string(prefix) + "?";
  return std::string(prefix) + std::to_string(buffer[position] * 10);
}

bool WellFormedChannel(const std::string& item, int k) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%02d - ", k);
  if (item.rfind(prefix, 0) != 0) return false;
  const std::string value = item.substr(5);
  if (value == "?") return true;
  if (value.empty() || value.size() > 4 || (value.size() > 1 && value[0] == '0')) return false;
  for (char c : value)
    if (c < '0' || c > '9') return false;
  const int number = std::stoi(value);
  return number % 10 == 0 && number <= 2550;
}

void ReadBuffer(FuzzInput& in) {
  Byte buffer[256] = {};
  const auto bytes = in.Take(256);
  std::copy(bytes.begin(), bytes.end(), buffer);
  CheckVersion(buffer, answer::kVersionFirst, answer::kVersionLast);
  CheckVersion(buffer, answer::kBootVersionFirst, answer::kBootVersionLast);
  const int edges[][2] = {{-5, 300},  {0, 0}, {1, 255},  {255, 255},
                          {256, 300}, {3, 2}, {10, -10}, {-300, -200}};
  for (const auto& edge : edges) CheckVersion(buffer, edge[0], edge[1]);
  for (int k = 1; k <= answer::kChannelCount; ++k) {
    const std::string item = ChannelItem(buffer, k);
    if (item != ExpectedChannel(buffer, k) || !WellFormedChannel(item, k))
      Finding("channel item " + std::to_string(k) + " is wrong: " + item);
  }
}

void Connect(FuzzInput& in) {
  static const std::set<std::string> tableLines = [] {
    std::set<std::string> lines;
    for (const decode::AnswerRow& row : decode::AnswerTable) lines.insert(row.line);
    return lines;
  }();

  fuzzport::Reset();
  Application->UnshownMessages.clear();
  Application->CreateForm(Main);
  const int arrivals = in.Byte() % 32;
  for (int i = 0; i < arrivals; ++i) fuzzport::Queue(in.Take(in.Byte()));
  const int ticks = in.Byte() % 16;

  Main->ConButton->Click();
  for (int i = 0; i < ticks; ++i) Main->Timer1->Tick();
  Main->AcceptButton1->Click();
  Main->ReturnButton->Click();

  if (!Main->Connected || !Main->Timer1->Enabled() || Main->ConButton->Caption() != "Disconnect")
    Finding("the connect did not end connected and polling");
  if (!Application->UnshownMessages.empty())
    Finding("the connect showed a message: " + Application->UnshownMessages[0].text);
  const auto& items = Main->ListBox1->Items.Lines();
  if (items.size() != static_cast<std::size_t>(answer::kChannelCount))
    Finding("the channel list does not hold 8 items");
  for (int k = 1; k <= answer::kChannelCount; ++k)
    if (!WellFormedChannel(items[static_cast<std::size_t>(k - 1)], k))
      Finding("malformed channel item " + items[static_cast<std::size_t>(k - 1)]);
  for (const TLabel* label : {Main->Label4, Main->Label5}) {
    const std::string& caption = label->Caption();
    if (!ValidUtf8(caption) || caption.find('\0') != std::string::npos)
      Finding(label->Name + " is not clean UTF-8");
  }
  // Each source byte becomes at most three bytes of UTF-8: 4 bytes of boot version, 41 of software.
  if (Main->Label4->Caption().size() > 3 * 4 || Main->Label5->Caption().size() > 3 * 41)
    Finding("a version label is longer than its positions allow");
  for (const std::string& line : Main->Memo1->Lines.Lines())
    if (tableLines.count(line) == 0) Finding("a log line that no table row gives: " + line);

  Main->ConButton->Click();
  if (Main->Connected || Main->Timer1->Enabled() || Main->ConButton->Caption() != "Connect" ||
      Main->PortHandle != INVALID_HANDLE_VALUE)
    Finding("the disconnect did not leave the window idle");
  delete Main;
  Main = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  if ((in.Byte() & 1) == 0) {
    ReadBuffer(in);
  } else {
    Connect(in);
  }
  return 0;
}
