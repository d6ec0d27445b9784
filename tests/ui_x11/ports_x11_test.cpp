// The port list of the tool's window on a real X server: a port that appears after the window is up,
// chosen from the opened list with the mouse and with the keyboard, then Connect against the simulator.
// The list's ports come from a folder of the test's own, standing for /dev.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <mutex>

#include "link/frames.h"
#include "platform/forms/backend.h"
#include "platform/forms/fltk/fltk_backend.h"
#include "port_enum.h"
#include "port_folder.h"
#include "pty_pair.h"
#include "sim_process.h"
#include "sys_folder.h"
#include "ui/MUnit.h"
#include "wire.h"
#include "x11_session.h"

// Xlib's headers (through FLTK's) define None, Status and the like as macros: they come last.
#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

namespace {

using namespace std::chrono_literals;

using wire::Frame;
using wire::Hex;

// The opened list (FLTK's menu window) as the event loop last saw it, and the widest item's text.
struct TMenuSnapshot {
  unsigned long window = 0;
  int w = 0, h = 0;
  int widestItem = 0;
  std::vector<std::string> labels;  // the menu's items as it shows them
};
std::mutex menuLock;
TMenuSnapshot menu;

// Every 10 ms, in whichever loop runs (the open menu runs its own).
void WatchMenu(void*) {
  TMenuSnapshot now;
  for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w)) {
    if (dynamic_cast<Fl_Menu_Window*>(w) == nullptr || !w->shown() || Main == nullptr) continue;
    now.window = fl_xid(w);
    now.w = w->w();
    now.h = w->h();
    auto* choice = static_cast<Fl_Choice*>(fltkforms::NativeOf(*Main->ComboBox1));
    fl_font(choice->textfont(), choice->textsize());
    for (int i = 0; i < Main->ComboBox1->Items.Count(); ++i)
      now.widestItem =
          std::max(now.widestItem, static_cast<int>(fl_width(Main->ComboBox1->ListText(i).c_str())));
    for (int i = 0; i < choice->size() - 1; ++i) now.labels.push_back(choice->menu()[i].label());
  }
  {
    std::lock_guard<std::mutex> hold(menuLock);
    menu = now;
  }
  Fl::repeat_timeout(0.01, WatchMenu);
}

TMenuSnapshot Menu() {
  std::lock_guard<std::mutex> hold(menuLock);
  return menu;
}

std::string Hex(const StoredFrame& frame) { return wire::Hex(frame.Frame(), frame.Length()); }

class PortListX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZANBREL_COM1", "/nonexistent/zanbrel-com1", 1);
    setenv("ZANBREL_COM2", "/nonexistent/zanbrel-com2", 1);
    Application->SetTitleFromProgram("/usr/bin/zanbrel");
    Application->SetBackend(&PlatformBackend());
    Application->CreateForm(Main);
    Main->ListPorts = [this] {
      std::vector<comm::SerialPort> ports = comm::ListSerialPorts(dev_.Path(), {});
      comm::DescribePorts(ports, sys_.Path());
      return ports;
    };
    PlatformBackend().Show(*Main);
    ASSERT_TRUE(MapWindow(*Main));
    window_ = WindowOf(*Main);
    Fl::add_timeout(0.01, WatchMenu);
  }
  void TearDown() override {
    Fl::remove_timeout(WatchMenu);
    delete Main;
    Main = nullptr;
  }

  // After the window is up: the simulator's port as ttyUSB0, and a port with a long name the closed
  // box clips, plugged in by `open` before it opens the list; `choose` picks the fourth item of the
  // opened list. Then Connect, and the connect sequence on the wire.
  using Open = std::function<void(const TPlace& combo, const std::function<void()>& plug)>;
  void PlugChooseAndConnect(const Open& open, const std::function<void(const TMenuSnapshot&)>& choose) {
    SimProcess sim;
    PtyPair other;
    const auto plug = [&] {
      dev_.Link("ttyUSB0", sim.DevicePath());
      dev_.Link("ttyCH341USB12345", other.SlavePath());
      sys_.UsbDevice("1-1", {{"idVendor", "0403"}, {"idProduct", "6001"}, {"product", "FT232R USB UART"}});
      sys_.UsbSerial("1-1", "ttyUSB0", sim.DevicePath());
    };
    const TPlace combo = PlaceOf(*Main->ComboBox1);
    TMenuSnapshot opened;
    ASSERT_TRUE(Drive([&] {
      open(combo, plug);
      if (!WaitFor([] { return Menu().window != 0 && Menu().widestItem > 0; }, 20s)) return;
      opened = Menu();
      choose(opened);
      WaitFor([] { return Menu().window == 0; }, 20s);
    }));
    ASSERT_NE(opened.window, 0u) << "the list did not open";
    EXPECT_EQ(Main->ComboBox1->Items.Lines(),
              (std::vector<std::string>{"COM1", "COM2", "ttyCH341USB12345", "ttyUSB0"}));
    // The list shows the adapter's identity after its name; the item chosen is the name.
    EXPECT_EQ(opened.labels, (std::vector<std::string>{"COM1", "COM2", "ttyCH341USB12345",
                                                       "ttyUSB0 \u2014 FT232R USB UART (0403:6001)"}));
    // The longest item is wider than the closed box, and the opened list shows it whole.
    EXPECT_GT(opened.widestItem, Main->ComboBox1->Width());
    EXPECT_GE(opened.w, opened.widestItem);
    ASSERT_EQ(Main->ComboBox1->Text(), "ttyUSB0");

    const TPlace connect = PlaceOf(*Main->ConButton);
    ASSERT_TRUE(Drive([&] { Click(window_, connect.cx(), connect.cy()); }));
    ASSERT_TRUE(PumpUntil([] { return Main->Timer1->Enabled(); }, 30s));
    EXPECT_TRUE(Application->UnshownMessages.empty());
    std::vector<std::string> heard = sim.HostFrames();
    heard.resize(std::min<std::size_t>(heard.size(), 6));
    EXPECT_EQ(heard, (std::vector<std::string>{Hex(StatusRequest), Hex(ResetFrame), Hex(VersionRequest),
                                               Hex(BootVersionRequest), Hex(CurrencyAssignRequest),
                                               Hex(InhibitOffFrame)}));
    EXPECT_FALSE(Main->ComboBox1->Enabled());
  }

  PortFolder dev_;
  SysFolder sys_;
  unsigned long window_ = 0;
};

TEST_F(PortListX11, APortPluggedInAfterTheStartIsChosenWithTheMouseAndConnected) {
  PlugChooseAndConnect(
      [this](const TPlace& combo, const std::function<void()>& plug) {
        plug();
        Click(window_, combo.cx(), combo.cy());
      },
      [](const TMenuSnapshot& opened) {
        // Four items of one height: a click in the middle of the fourth.
        Click(opened.window, opened.w / 2, opened.h * 7 / 8);
      });
}

TEST_F(PortListX11, APortPluggedInAfterTheStartIsChosenWithTheKeyboardAndConnected) {
  PlugChooseAndConnect(
      [this](const TPlace& combo, const std::function<void()>& plug) {
        // A click gives the list the focus (and opens it on COM1 and COM2 only); Escape closes it.
        Click(window_, combo.cx(), combo.cy());
        if (!WaitFor([] { return Menu().window != 0; }, 20s)) return;
        Keys({"Escape"});
        if (!WaitFor([] { return Menu().window == 0; }, 20s)) return;
        plug();
        Keys({"space"});  // opens it again, read anew
      },
      [](const TMenuSnapshot&) {
        // The list opens on COM1: three steps down, Enter.
        Keys({"Down", "Down", "Down", "Return"});
      });
}

}  // namespace
