// The window's port list without a display: COM1 and COM2, then the ports of a folder of the test's own
// (standing for /dev), read again as the list opens; Connect through a listed port.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "link/frames.h"
#include "main_window.h"
#include "port_enum.h"
#include "port_folder.h"
#include "pty_pair.h"
#include "sys_folder.h"
#include "ui/MUnit.h"

namespace {

using wire::Bytes;
using wire::Frame;

using Lines = std::vector<std::string>;

class PortListWindow : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Main->ListPorts = [this] {
      std::vector<comm::SerialPort> ports = comm::ListSerialPorts(dev_.Path(), {});
      comm::DescribePorts(ports, sys_.Path());
      return ports;
    };
  }
  PtyPair& Plug(const std::string& name) {
    ptys_.push_back(std::make_unique<PtyPair>());
    dev_.Link(name, ptys_.back()->SlavePath());
    return *ptys_.back();
  }
  const Lines& Items() const { return Main->ComboBox1->Items.Lines(); }
  // A fresh window on the same ports, started with --port `given`.
  void StartWith(const std::string& given) {
    const auto listPorts = Main->ListPorts;
    delete Main;
    Application->CreateForm(Main);
    Main->ListPorts = listPorts;
    Main->ChoosePort(given);
  }
  void Choose(const std::string& item) {
    Main->ComboBox1->DropDown();
    const auto at = std::find(Items().begin(), Items().end(), item);
    ASSERT_NE(at, Items().end()) << item;
    Main->ComboBox1->SetItemIndex(static_cast<int>(at - Items().begin()));
  }

  ScopedEnv com1_{"ZANBREL_COM1", "/nonexistent/zanbrel-com1"};
  ScopedEnv com2_{"ZANBREL_COM2", "/nonexistent/zanbrel-com2"};
  PortFolder dev_;
  SysFolder sys_;
  std::vector<std::unique_ptr<PtyPair>> ptys_;
};

TEST_F(PortListWindow, OpeningTheListReadsThePortsAgainAfterCom1AndCom2AndKeepsTheChoiceWhileItsPortIsThere) {
  EXPECT_EQ(Items(), (Lines{"COM1", "COM2"}));  // nothing is read before the list is opened
  Plug("ttyUSB10");
  Plug("ttyACM0");
  Main->ComboBox1->DropDown();
  EXPECT_EQ(Items(), (Lines{"COM1", "COM2", "ttyACM0", "ttyUSB10"}));
  EXPECT_EQ(Main->ComboBox1->Text(), "COM1");

  Main->ComboBox1->SetItemIndex(3);
  Plug("ttyUSB2");  // plugged in after the start: there the next time the list opens
  Main->ComboBox1->DropDown();
  EXPECT_EQ(Items(), (Lines{"COM1", "COM2", "ttyACM0", "ttyUSB2", "ttyUSB10"}));
  EXPECT_EQ(Main->ComboBox1->Text(), "ttyUSB10");

  dev_.Remove("ttyACM0");  // pulled out: gone, and the choice stays with its port
  Main->ComboBox1->DropDown();
  EXPECT_EQ(Items(), (Lines{"COM1", "COM2", "ttyUSB2", "ttyUSB10"}));
  EXPECT_EQ(Main->ComboBox1->Text(), "ttyUSB10");

  dev_.Remove("ttyUSB10");  // the chosen port pulled out: COM1 is chosen again
  Main->ComboBox1->DropDown();
  EXPECT_EQ(Items(), (Lines{"COM1", "COM2", "ttyUSB2"}));
  EXPECT_EQ(Main->ComboBox1->Text(), "COM1");
  EXPECT_TRUE(Application->UnshownMessages.empty());
}

TEST_F(PortListWindow, ConnectThroughAListedPortRunsTheConnectSequenceOnIt) {
  PtyPair& port = Plug("ttyUSB0");
  Choose("ttyUSB0");
  Main->ConButton->Click();  // no answer comes: the connect still completes
  ASSERT_TRUE(Main->Connected);
  EXPECT_TRUE(Application->UnshownMessages.empty());
  Bytes sequence;
  for (const StoredFrame* frame : {&StatusRequest, &ResetFrame, &VersionRequest, &BootVersionRequest,
                                   &CurrencyAssignRequest, &InhibitOffFrame})
    sequence.insert(sequence.end(), frame->Frame(), frame->Frame() + frame->Length());
  EXPECT_EQ(port.Read(sequence.size()), sequence);
  EXPECT_FALSE(Main->ComboBox1->Enabled());

  // While connected the list is disabled and not read again.
  Plug("ttyUSB1");
  Main->ComboBox1->DropDown();
  EXPECT_EQ(Items(), (Lines{"COM1", "COM2", "ttyUSB0"}));
  Main->ConButton->Click();
  EXPECT_EQ(Main->ComboBox1->Text(), "ttyUSB0");
}

TEST_F(PortListWindow, AListedPortGoneBeforeConnectIsAnOpenFailureWithItsReason) {
  Plug("ttyUSB0");
  Choose("ttyUSB0");
  dev_.Remove("ttyUSB0");
  Main->ConButton->Click();
  EXPECT_FALSE(Main->Connected);
  EXPECT_EQ(Main->ConButton->Caption(), "Connect");
  EXPECT_TRUE(Main->ComboBox1->Enabled());
  EXPECT_FALSE(Main->Timer1->Enabled());
  EXPECT_TRUE(Log().empty());
  ASSERT_EQ(Application->UnshownMessages.size(), 1u);
  EXPECT_EQ(Application->UnshownMessages[0].text,
            "Ошибка подключения!!!\n" + dev_.Entry("ttyUSB0") + ": no such device");
  // The item stays until the list is opened again.
  EXPECT_EQ(Main->ComboBox1->Text(), "ttyUSB0");
}

// The open list tells the adapters apart by what sysfs knows of them; the items, the closed box and the
// port opened are the names.
TEST_F(PortListWindow, TheOpenListShowsEachPortsDeviceAfterItsNameAndTheChoiceIsTheName) {
  PtyPair& adapter = Plug("ttyUSB0");
  Plug("ttyUSB1");
  sys_.UsbDevice("1-1", {{"idVendor", "0403"}, {"idProduct", "6001"}, {"product", "FT232R USB UART"}});
  sys_.UsbSerial("1-1", "ttyUSB0", dev_.Entry("ttyUSB0"));
  Choose("ttyUSB0");
  const TComboBox& box = *Main->ComboBox1;
  EXPECT_EQ(Items(), (Lines{"COM1", "COM2", "ttyUSB0", "ttyUSB1"}));
  const Lines shown = {box.ListText(0), box.ListText(1), box.ListText(2), box.ListText(3)};
  EXPECT_EQ(shown, (Lines{"COM1", "COM2", "ttyUSB0 \u2014 FT232R USB UART (0403:6001)", "ttyUSB1"}));
  EXPECT_EQ(box.Text(), "ttyUSB0");
  Main->ConButton->Click();
  ASSERT_TRUE(Main->Connected);
  EXPECT_EQ(adapter.Read(StatusRequest.Length()),
            Bytes(StatusRequest.Frame(), StatusRequest.Frame() + StatusRequest.Length()));
  Main->ConButton->Click();

  // Another adapter at the same name: the same items, the note of the new one.
  sys_.UsbDevice("1-2", {{"idVendor", "1a86"}, {"idProduct", "7523"}});
  sys_.UsbSerial("1-2", "ttyUSB1", dev_.Entry("ttyUSB1"));
  Main->ComboBox1->DropDown();
  EXPECT_EQ(box.ListText(3), "ttyUSB1 \u2014 (1a86:7523)");
  EXPECT_EQ(box.Text(), "ttyUSB0");
}

// zanbrel --port NAME: a name of the list, or a listed port's path, chooses its item; any other name
// stands after the machine's ports and stays there as the list is read again.
TEST_F(PortListWindow, APortGivenAtTheStartChoosesItsItemOrStandsAfterTheMachinesPorts) {
  Plug("ttyUSB0");
  struct Case {
    std::string given;
    Lines items;
    std::string chosen;
  };
  const std::string remote = "rfc2217://127.0.0.1:4001";
  const Case cases[] = {
      {"COM2", {"COM1", "COM2", "ttyUSB0"}, "COM2"},
      {"ttyUSB0", {"COM1", "COM2", "ttyUSB0"}, "ttyUSB0"},
      {dev_.Entry("ttyUSB0"), {"COM1", "COM2", "ttyUSB0"}, "ttyUSB0"},
      {"/dev/zanbrel-elsewhere",
       {"COM1", "COM2", "ttyUSB0", "/dev/zanbrel-elsewhere"},
       "/dev/zanbrel-elsewhere"},
      {remote, {"COM1", "COM2", "ttyUSB0", remote}, remote},
  };
  for (const Case& c : cases) {
    StartWith(c.given);
    EXPECT_EQ(Items(), c.items) << c.given;
    EXPECT_EQ(Main->ComboBox1->Text(), c.chosen) << c.given;
  }
  // The given item stays after the ports as the list is read again, and a port plugged in comes before it.
  Plug("ttyUSB1");
  Main->ComboBox1->DropDown();
  EXPECT_EQ(Items(), (Lines{"COM1", "COM2", "ttyUSB0", "ttyUSB1", remote}));
  EXPECT_EQ(Main->ComboBox1->Text(), remote);
}

// The closed box has room for some 12 characters of the window's font: a network port's name shows there
// as its host and port, or the widest form of them that fits, the port whole; a serial port's name as it
// is, cut by the box when it is longer. Each character is one pixel wide here, as a fixed-pitch face
// would measure them. The items, the text and the open list keep the whole name.
TEST_F(PortListWindow, TheClosedBoxShowsANetworkPortsHostAndPortOrTheWidestFormOfThemThatFits) {
  Plug("ttyUSB0");
  sys_.UsbDevice("1-1", {{"idVendor", "0403"}, {"idProduct", "6001"}, {"product", "FT232R USB UART"}});
  sys_.UsbSerial("1-1", "ttyUSB0", dev_.Entry("ttyUSB0"));
  const auto characters = [](const std::string& text) {
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  struct Case {
    std::string given;
    int room;
    std::string shown;
  };
  const Case cases[] = {
      {"rfc2217://127.0.0.1:2217", 24, "rfc2217://127.0.0.1:2217"},  // room for it whole
      {"rfc2217://127.0.0.1:2217", 23, "127.0.0.1:2217"},
      {"rfc2217://127.0.0.1:2217", 14, "127.0.0.1:2217"},
      {"rfc2217://127.0.0.1:2217", 13, "\u20260.0.1:2217"},
      {"rfc2217://127.0.0.1:2217", 10, "\u20260.1:2217"},
      {"rfc2217://127.0.0.1:2217", 6, "\u2026:2217"},
      {"rfc2217://127.0.0.1:2217", 3, "\u2026:2217"},  // none fits: the narrowest, which the box cuts
      {"rfc2217://kiosk-7.example:4001", 13, "kiosk-7\u2026:4001"},
      {"rfc2217://[::1]:2217", 12, "[::1]:2217"},
      {"rfc2217://[fe80::1%eth0]:4001", 14, "[\u20261%eth0]:4001"},
      {"RFC2217://Kiosk-7:04001", 12, "Kiosk-7:4001"},
      {"rfc2217://kiosk-7:99999", 12, "rfc2217://kiosk-7:99999"},  // refused as it is opened, and why
      {"/dev/zanbrel-elsewhere", 12, "/dev/zanbrel-elsewhere"},
      {"ttyUSB0", 3, "ttyUSB0"},  // without its note
      {"COM2", 2, "COM2"},
  };
  for (const Case& c : cases) {
    StartWith(c.given);
    const TComboBox& box = *Main->ComboBox1;
    const std::string name = box.Text();
    EXPECT_EQ(box.ClosedText(box.ItemIndex(), c.room, characters), c.shown) << c.given << " in " << c.room;
    if (name == "ttyUSB0") {
      EXPECT_EQ(box.ListText(box.ItemIndex()), "ttyUSB0 \u2014 FT232R USB UART (0403:6001)");
    } else {
      EXPECT_EQ(name, c.given);
      EXPECT_EQ(box.ListText(box.ItemIndex()), c.given);
    }
    // COM1 and COM2 show as they are.
    EXPECT_EQ(box.ClosedText(0, 1, characters), "COM1");
  }
}

}  // namespace
