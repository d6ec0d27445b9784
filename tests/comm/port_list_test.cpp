// The port list's enumeration on a folder of the test's own, whose entries lead to pseudo-terminals,
// and what a folder standing for /sys tells of them; no real device is ever looked at.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "port_enum.h"
#include "port_folder.h"
#include "pty_pair.h"
#include "serial_ports.h"
#include "sys_folder.h"

namespace {

using comm::SerialPort;

TEST(NaturalOrder, DigitsCompareAsNumbersAndTheRestAsText) {
  struct Case {
    const char* less;
    const char* more;
  };
  const Case cases[] = {
      {"ttyUSB2", "ttyUSB10"},
      {"ttyUSB9", "ttyUSB10"},
      {"ttyACM0", "ttyUSB0"},
      {"COM3", "COM4"},
      {"COM4", "COM10"},
      {"COM9", "COM100"},
      {"ttyUSB", "ttyUSB0"},
      {"ttyUSB01", "ttyUSB1"},
      {"ttyUSB1", "ttyUSB02"},
      {"a2b3", "a2b10"},
      {"", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.less) + " < " + c.more);
    EXPECT_TRUE(comm::NaturalLess(c.less, c.more));
    EXPECT_FALSE(comm::NaturalLess(c.more, c.less));
  }
  for (const char* same : {"ttyUSB10", "", "COM3"}) EXPECT_FALSE(comm::NaturalLess(same, same));
}

TEST(UsbIdentity, TheMakerAndProductThenTheIdsAndSerialNumberEachWhenKnown) {
  struct Case {
    const char *manufacturer, *product, *vendor, *productId, *serial, *shown;
  };
  const Case cases[] = {
      {"", "FT232R USB UART", "0403", "6001", "A50285BI", "FT232R USB UART (0403:6001, A50285BI)"},
      {"FTDI", "FT232R USB UART", "0403", "6001", "A50285BI", "FTDI FT232R USB UART (0403:6001, A50285BI)"},
      {"Arduino", "Arduino Uno", "2341", "0043", "", "Arduino Uno (2341:0043)"},
      {"", "USB Serial", "1a86", "7523", "", "USB Serial (1a86:7523)"},
      {"Prolific", "", "067b", "2303", "", "Prolific (067b:2303)"},
      {"", "", "10c4", "ea60", "0001", "(10c4:ea60, 0001)"},
      {"", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(comm::UsbIdentity(c.manufacturer, c.product, c.vendor, c.productId, c.serial), c.shown);
  }
}

class PortList : public testing::Test {
 protected:
  // NAME -> a pseudo-terminal of its own, as udev links a device.
  void Port(const std::string& name) {
    ptys_.push_back(std::make_unique<PtyPair>());
    dev_.Link(name, ptys_.back()->SlavePath());
  }
  std::vector<SerialPort> Listed(const std::vector<std::string>& taken = {}) const {
    return comm::ListSerialPorts(dev_.Path(), taken);
  }
  SerialPort Item(const std::string& name, const std::string& identity = "") const {
    return {name, dev_.Entry(name), identity};
  }

  PortFolder dev_;
  std::vector<std::unique_ptr<PtyPair>> ptys_;
};

TEST_F(PortList, ListsEveryKindOfSerialDeviceInNaturalOrderOpenedByItsPath) {
  for (const char* name :
       {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyUSB0", "ttyAMA1", "rfcomm0", "ttyXRUSB0", "ttyCH341USB3"})
    Port(name);
  EXPECT_EQ(Listed(),
            (std::vector<SerialPort>{Item("rfcomm0"), Item("ttyACM0"), Item("ttyAMA1"), Item("ttyCH341USB3"),
                                     Item("ttyUSB0"), Item("ttyUSB2"), Item("ttyUSB10"), Item("ttyXRUSB0")}));
}

TEST_F(PortList, LeavesOutWhatIsNoListedPort) {
  Port("ttyUSB0");
  // Devices, but not of a listed kind: the on-board ports stand behind COM1 and COM2.
  for (const char* name : {"ttyS0", "ttyS1", "tty0", "console", "ttyUSB", "ttyUSB1a", "xttyUSB1", "ptmx"})
    Port(name);
  dev_.File("ttyUSB5");                         // a listed name, but a regular file
  dev_.Folder("ttyUSB7");                       // a folder
  dev_.Link("ttyACM9", dev_.Entry("gone"));     // a link to nothing
  dev_.Link("ttyACM3", dev_.Entry("ttyUSB5"));  // a link to a file
  EXPECT_EQ(Listed(), (std::vector<SerialPort>{Item("ttyUSB0")}));
}

TEST_F(PortList, LeavesOutTheDevicesCom1AndCom2StandForAndSecondNamesOfOneDevice) {
  Port("ttyUSB0");
  Port("ttyUSB1");
  Port("ttyACM0");
  // ZANBREL_COM1 names ttyUSB1 by its path, ZANBREL_COM2 ttyACM0 through a link of its own.
  dev_.Link("com2-link", dev_.Entry("ttyACM0"));
  const std::vector<std::string> taken = {dev_.Entry("ttyUSB1"), dev_.Entry("com2-link"),
                                          "/nonexistent/ttyS1"};
  // Two names of one device are one port, listed by the first in natural order.
  dev_.Link("ttyUSB9", dev_.Entry("ttyUSB0"));
  EXPECT_EQ(Listed(taken), (std::vector<SerialPort>{Item("ttyUSB0")}));
}

TEST_F(PortList, AFolderThatIsNotThereListsNothing) {
  EXPECT_TRUE(comm::ListSerialPorts(dev_.Entry("absent"), {}).empty());
  EXPECT_TRUE(Listed().empty());
}

// Two USB adapters, a CDC-ACM device and an on-board UART, as sysfs shows them: each listed port says
// what its device is, found by the device's numbers; the strings are the device's own and keep only
// their printable characters.
TEST_F(PortList, EachUsbAndAcmPortSaysWhatItsDeviceIsAsSysfsTellsIt) {
  SysFolder sys;
  for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyAMA0", "ttyUSB2", "ttyACM1"}) Port(name);
  const std::map<std::string, std::string> ftdi = {{"idVendor", "0403"},
                                                   {"idProduct", "6001"},
                                                   {"manufacturer", "FTDI"},
                                                   {"product", "FT232R USB UART"},
                                                   {"serial", "A50285BI"}};
  const std::map<std::string, std::string> pico = {{"idVendor", "2e8a"},
                                                   {"idProduct", "000a"},
                                                   {"manufacturer", "Raspberry Pi"},
                                                   {"product", "Pico"},
                                                   {"serial", "E6605838"}};
  sys.UsbDevice("1-1", ftdi);
  sys.UsbSerial("1-1", "ttyUSB0", dev_.Entry("ttyUSB0"));
  sys.UsbDevice("1-2", {{"idVendor", "1a86"}, {"idProduct", "7523"}, {"product", "USB\x01 Serial\x1b"}});
  sys.UsbSerial("1-2", "ttyUSB1", dev_.Entry("ttyUSB1"));
  sys.UsbDevice("1-3", pico);
  sys.Acm("1-3", "ttyACM0", dev_.Entry("ttyACM0"));
  sys.OtherTty("ttyAMA0", dev_.Entry("ttyAMA0"));  // no USB device above it
  sys.UsbDevice("1-4", {{"product", "Hub"}});      // no ids: not taken for the port's device
  sys.Acm("1-4", "ttyACM1", dev_.Entry("ttyACM1"));

  std::vector<SerialPort> ports = Listed();
  comm::DescribePorts(ports, sys.Path());
  EXPECT_EQ(ports, (std::vector<SerialPort>{Item("ttyACM0", "Raspberry Pi Pico (2e8a:000a, E6605838)"),
                                            Item("ttyACM1"), Item("ttyAMA0"),
                                            Item("ttyUSB0", "FTDI FT232R USB UART (0403:6001, A50285BI)"),
                                            Item("ttyUSB1", "USB Serial (1a86:7523)"), Item("ttyUSB2")}));
  // A sysfs that is not there tells nothing.
  comm::DescribePorts(ports, dev_.Entry("absent"));
  for (const SerialPort& port : ports) EXPECT_EQ(port.identity, "") << port.name;
}

// An adapter's driver that offers its latency timer in the port's folder: the identity says it, as
// the driver writes it (a number of milliseconds); anything else there is left out.
TEST_F(PortList, AnAdaptersLatencyTimerFollowsItsIdentity) {
  SysFolder sys;
  for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB3"}) Port(name);
  sys.UsbDevice("1-1", {{"idVendor", "0403"}, {"idProduct", "6001"}, {"product", "FT232R USB UART"}});
  sys.UsbSerial("1-1", "ttyUSB0", dev_.Entry("ttyUSB0"), {{"latency_timer", "16"}});
  sys.UsbDevice("1-2", {{"idVendor", "0403"}, {"idProduct", "6015"}});
  sys.UsbSerial("1-2", "ttyUSB1", dev_.Entry("ttyUSB1"), {{"latency_timer", "1"}});
  sys.UsbDevice("1-3", {{"idVendor", "0403"}, {"idProduct", "6010"}});
  sys.UsbSerial("1-3", "ttyUSB2", dev_.Entry("ttyUSB2"), {{"latency_timer", "sixteen"}});
  sys.UsbSerial("1-4", "ttyUSB3", dev_.Entry("ttyUSB3"), {{"latency_timer", "2"}});  // no USB device known

  std::vector<SerialPort> ports = Listed();
  comm::DescribePorts(ports, sys.Path());
  EXPECT_EQ(ports,
            (std::vector<SerialPort>{Item("ttyUSB0", "FT232R USB UART (0403:6001), latency timer 16 ms"),
                                     Item("ttyUSB1", "(0403:6015), latency timer 1 ms"),
                                     Item("ttyUSB2", "(0403:6010)"), Item("ttyUSB3", "latency timer 2 ms")}));
}

}  // namespace
