// The port list on Windows, under Wine: the ports named by SERIALCOMM's values, the values this test
// writes into the system key of its own prefix, Connect through a listed port (COM12, which the prefix
// maps to the simulator that on-sim-port starts), and the native list as it opens.
//
// Wine lists the machine's own serial devices under SERIALCOMM too: they may be listed here, but the
// only port ever opened is COM12, once its mapping is checked to be this run's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "link/frames.h"
#include "log_lines.h"
#include "message_loop.h"
#include "platform/forms/backend.h"
#include "platform/forms/win32/win32_backend.h"
#include "port_enum.h"
#include "sim_trace.h"
#include "ui/MUnit.h"
#include "wine_ports.h"
#include "wire.h"

namespace {

using comm::SerialPort;
using Ports = std::vector<SerialPort>;

TEST(PortList, TheValuesNamePortsInNaturalOrderOpenedAsCom1IsOrInTheDeviceForm) {
  const std::vector<std::string> values = {"COM10", "COM3",  "COM1",  "com2",   "COM4", "",
                                           "COM3",  "CNCA0", "C:\\x", "COM100", "COM9"};
  EXPECT_EQ(comm::ListSerialPorts(values), (Ports{{"CNCA0", "\\\\.\\CNCA0"},
                                                  {"COM3", "COM3"},
                                                  {"COM4", "COM4"},
                                                  {"COM9", "COM9"},
                                                  {"COM10", "\\\\.\\COM10"},
                                                  {"COM100", "\\\\.\\COM100"}}));
  EXPECT_TRUE(comm::ListSerialPorts({}).empty());
}

// Values of the test's own in HKLM\HARDWARE\DEVICEMAP\SERIALCOMM (a volatile key, as the system's),
// taken out again at the end.
class SerialCommValues {
 public:
  explicit SerialCommValues(const std::vector<std::pair<std::wstring, std::wstring>>& values) {
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr,
                        REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &key_, nullptr) != ERROR_SUCCESS)
      return;
    for (const auto& [name, data] : values) {
      if (RegSetValueExW(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                         static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS)
        names_.push_back(name);
    }
  }
  ~SerialCommValues() {
    for (const std::wstring& name : names_) RegDeleteValueW(key_, name.c_str());
    if (key_ != nullptr) RegCloseKey(key_);
  }
  std::size_t Written() const { return names_.size(); }

 private:
  HKEY key_ = nullptr;
  std::vector<std::wstring> names_;
};

std::vector<std::string> Names(const Ports& ports) {
  std::vector<std::string> names;
  for (const SerialPort& port : ports) names.push_back(port.name);
  return names;
}

TEST(PortList, EachPortsIdentityIsItsFriendlyNameWithoutThePortsNameAfterIt) {
  Ports ports = {{"COM3", "COM3"}, {"COM4", "COM4"}, {"COM10", "\\\\.\\COM10"}, {"CNCA0", "\\\\.\\CNCA0"}};
  comm::DescribePorts(ports, {{"COM3", "USB Serial Port (COM3)"},
                              {"COM10", "Silicon Labs CP210x USB to UART Bridge (com10)"},
                              {"CNCA0", "com0com - serial port emulator"},
                              {"COM4", "USB Serial Port (COM4), latency timer 16 ms"}});
  EXPECT_EQ(ports, (Ports{{"COM3", "COM3", "USB Serial Port"},
                          {"COM4", "COM4", "USB Serial Port, latency timer 16 ms"},
                          {"COM10", "\\\\.\\COM10", "Silicon Labs CP210x USB to UART Bridge"},
                          {"CNCA0", "\\\\.\\CNCA0", "com0com - serial port emulator"}}));
}

// A device of the Ports class of the test's own under HKLM\SYSTEM\CurrentControlSet\Enum, as a
// driver's installation leaves it: its class, its friendly name, and its port's name in its device key
// ("Device Parameters"); taken out again at the end.
class PortsClassDevice {
 public:
  PortsClassDevice(const std::wstring& instance, const std::wstring& port, const std::wstring& friendly,
                   DWORD latencyTimer = 0)
      : path_(L"SYSTEM\\CurrentControlSet\\Enum\\ZANBREL\\" + instance) {
    Set(path_, L"ClassGUID", L"{4d36e978-e325-11ce-bfc1-08002be10318}");
    Set(path_, L"Class", L"Ports");
    Set(path_, L"FriendlyName", friendly);
    Set(path_ + L"\\Device Parameters", L"PortName", port);
    if (latencyTimer == 0) return;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (path_ + L"\\Device Parameters").c_str(), 0, KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS)
      return;
    RegSetValueExW(key, L"LatencyTimer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&latencyTimer),
                   sizeof latencyTimer);
    RegCloseKey(key);
  }
  ~PortsClassDevice() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Enum\\ZANBREL"); }

 private:
  static void Set(const std::wstring& path, const wchar_t* name, const std::wstring& data) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return;
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  std::wstring path_;
};

class PortListWine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Environment("ZANBREL_WINE_COM12").empty()) << "run through scripts/test-windows";
    Application->UnshownMessages.clear();
  }
  void TearDown() override {
    delete Main;
    Main = nullptr;
    Application->SetBackend(nullptr);
  }
  SerialCommValues values_{{{L"\\Device\\ZanbrelTest12", L"COM12"},
                            {L"\\Device\\ZanbrelTest100", L"COM100"},
                            {L"\\Device\\ZanbrelTest45", L"COM45"},
                            {L"\\Device\\ZanbrelTestCom1", L"COM1"},
                            {L"\\Device\\ZanbrelTestCnc", L"ZanbrelVirtualSerialPort7"}}};
};

TEST_F(PortListWine, TheSystemKeyListsTheTestsOwnValuesInNaturalOrderAfterCom1AndCom2) {
  ASSERT_EQ(values_.Written(), 5u);
  const Ports listed = comm::MachineSerialPorts();
  // Wine's own entries for the machine's devices may be among them: the order holds for all.
  for (std::size_t i = 1; i < listed.size(); ++i)
    EXPECT_TRUE(comm::NaturalLess(listed[i - 1].name, listed[i].name))
        << listed[i - 1].name << ", " << listed[i].name;
  std::vector<std::string> ours;
  for (const SerialPort& port : listed)
    if (port.name == "COM12" || port.name == "COM45" || port.name == "COM100" ||
        port.name == "ZanbrelVirtualSerialPort7")
      ours.push_back(port.path);
  EXPECT_EQ(ours, (std::vector<std::string>{"\\\\.\\COM12", "\\\\.\\COM45", "\\\\.\\COM100",
                                            "\\\\.\\ZanbrelVirtualSerialPort7"}));
  EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const SerialPort& p) { return p.name == "COM1"; }),
            0);

  Application->CreateForm(Main);
  Main->ComboBox1->DropDown();
  std::vector<std::string> items = {"COM1", "COM2"};
  for (const std::string& name : Names(listed)) items.push_back(name);
  EXPECT_EQ(Main->ComboBox1->Items.Lines(), items);
  EXPECT_EQ(Main->ComboBox1->Text(), "COM1");
}

TEST_F(PortListWine, ConnectThroughAListedPortMappedToTheSimulator) {
  // Never a port this run did not map itself.
  ASSERT_EQ(MappedPort(L"COM12"), Environment("ZANBREL_WINE_COM12"))
      << "COM12 is not mapped to the test's simulator";
  Application->CreateForm(Main);
  Main->ComboBox1->DropDown();
  const auto& items = Main->ComboBox1->Items.Lines();
  const auto at = std::find(items.begin(), items.end(), "COM12");
  ASSERT_NE(at, items.end());
  Main->ComboBox1->SetItemIndex(static_cast<int>(at - items.begin()));
  Main->ConButton->Click();
  ASSERT_TRUE(Main->Connected);
  EXPECT_TRUE(Application->UnshownMessages.empty());
  ASSERT_FALSE(Main->Memo1->Lines.Lines().empty());
  EXPECT_EQ(Main->Memo1->Lines.Lines().front(), logline::kPowerUp);
  Sleep(100);  // the simulator's trace is written as it hears
  std::vector<std::string> heard = HostFrames(ReadTrace("Z:" + Environment("ZANBREL_SIM_TRACE")));
  heard.resize(std::min<std::size_t>(heard.size(), 6));
  std::vector<std::string> sequence;
  for (const StoredFrame* frame : {&StatusRequest, &ResetFrame, &VersionRequest, &BootVersionRequest,
                                   &CurrencyAssignRequest, &InhibitOffFrame})
    sequence.push_back(wire::Hex(frame->Frame(), frame->Length()));
  EXPECT_EQ(heard, sequence);
  Main->ConButton->Click();
  EXPECT_FALSE(Main->Connected);
}

TEST_F(PortListWine, TheNativeListIsReadAgainAsItOpensAndShowsTheLongestNameWhole) {
  Application->SetBackend(&PlatformBackend());
  Application->CreateForm(Main);
  PlatformBackend().Show(*Main);
  Pump();
  HWND combo = win32forms::NativeOf(*Main->ComboBox1);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);  // as a click on it does: CBN_DROPDOWN first
  Pump();
  const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  const int dropped = static_cast<int>(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0));
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
  Pump();

  EXPECT_EQ(count, 2 + static_cast<int>(comm::MachineSerialPorts().size()));
  // The longest name in the control's font, wider than the closed box, fits the opened list.
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE extent{};
  const std::wstring longest = L"ZanbrelVirtualSerialPort7";
  GetTextExtentPoint32W(dc, longest.c_str(), static_cast<int>(longest.size()), &extent);
  SelectObject(dc, previous);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  EXPECT_GT(extent.cx, 89);
  EXPECT_GE(dropped, extent.cx + GetSystemMetrics(SM_CXVSCROLL));
}

// What Wine's SetupAPI makes of a Ports class device the test writes into its own prefix: the list shows
// its friendly name after the port's name.
TEST_F(PortListWine, APortsClassDeviceInTheRegistryGivesItsPortsFriendlyName) {
  PortsClassDevice device(L"ADAPTER\\12", L"COM12", L"Zanbrel Test Adapter (COM12)", 16);
  const std::map<std::string, std::string> names = comm::FriendlyNames();
  ASSERT_EQ(names.count("COM12"), 1u) << "Wine's SetupAPI did not list the device";
  EXPECT_EQ(names.at("COM12"), "Zanbrel Test Adapter (COM12), latency timer 16 ms");
  Application->CreateForm(Main);
  Main->ComboBox1->DropDown();
  const auto& items = Main->ComboBox1->Items.Lines();
  const auto at = std::find(items.begin(), items.end(), "COM12");
  ASSERT_NE(at, items.end());
  EXPECT_EQ(Main->ComboBox1->ListText(static_cast<int>(at - items.begin())),
            "COM12 \u2014 Zanbrel Test Adapter, latency timer 16 ms");
}

}  // namespace
