// The tool's window on a real X server, driven by real clicks and keys, against the simulator.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <thread>

#include "log_lines.h"
#include "platform/forms/fltk/fltk_backend.h"
#include "sim_process.h"
#include "ui/MUnit.h"
#include "x11_session.h"

// Xlib's headers (through FLTK's) define None, Status and the like as macros: they come last.
#include <FL/Fl.H>
#include <FL/x.H>

namespace {

using namespace std::chrono_literals;

bool Has(const std::string& line) {
  const auto& lines = Main->Memo1->Lines.Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class MainWindowX11 : public ::testing::Test {
 protected:
  // Both port names lead to places of the test's own: the simulator, or nowhere.
  void Start(const std::string& com1) {
    setenv("ZANBREL_COM1", com1.c_str(), 1);
    setenv("ZANBREL_COM2", "/nonexistent/zanbrel-com2", 1);
    Application->CreateForm(Main);
    ASSERT_TRUE(ShowAsTool(*Main));
    window = WindowOf(*Main);
  }
  // The window on the simulator, Connect clicked, the device logged idling.
  void ConnectToIdling(SimProcess& sim) {
    Start(sim.LinkPath());
    connect = PlaceOf(*Main->ConButton);
    ASSERT_TRUE(Drive([&] { Click(window, connect.cx(), connect.cy()); }));
    ASSERT_TRUE(PumpUntil([] { return Has(logline::kIdling); }, 30s));
  }
  void TearDown() override {
    delete Main;
    Main = nullptr;
  }
  unsigned long window = 0;
  TPlace connect{};
};

TEST_F(MainWindowX11, AppearsAsZanbrelWithItsClientAreaClassAndFixedSize) {
  Start("/nonexistent/zanbrel-com1");
  ExpectTopLevel(window, 679, 769, "Zanbrel");
}

// FLTK moves the focus through a group's children in their order and draws them first to last: the
// labels come first, beneath the others, then the controls that take focus in their tab order.
TEST_F(MainWindowX11, WidgetsAreInTabOrderWithTheLabelsBeneath) {
  Start("/nonexistent/zanbrel-com1");
  const struct {
    TWinControl* parent;
    std::vector<TControl*> order;
  } cases[] = {
      {Main, {Main->Memo1, Main->Panel1, Main->Panel2, Main->Panel3, Main->Panel4, Main->Panel5}},
      {Main->Panel1, {Main->Label1, Main->ComboBox1, Main->ConButton}},
      {Main->GroupBox3, {Main->UnInhButton, Main->InhibButton}},
      {Main->GroupBox2, {Main->Label2, Main->Label3, Main->Label4, Main->Label5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parent->Name);
    auto* group = fltkforms::NativeOf(*c.parent)->as_group();
    ASSERT_NE(group, nullptr);
    std::vector<Fl_Widget*> expected;
    for (TControl* control : c.order) expected.push_back(fltkforms::NativeOf(*control));
    std::vector<Fl_Widget*> children;
    for (int i = 0; i < group->children(); ++i)
      if (group->child(i)->user_data() != nullptr) children.push_back(group->child(i));
    EXPECT_EQ(children, expected);
  }
}

TEST_F(MainWindowX11, ConnectClickRunsTheConnectAgainstTheSimulatorAndABillGoesThroughTheEscrow) {
  SimProcess sim;
  ConnectToIdling(sim);
  EXPECT_TRUE(Has(logline::kPowerUp));
  EXPECT_EQ(Main->ConButton->Caption(), "Disconnect");
  EXPECT_FALSE(Main->ComboBox1->Enabled());
  EXPECT_EQ(Main->ListBox1->Items.Count(), 8);

  sim.Send("insert 2");
  ASSERT_TRUE(PumpUntil([] { return Has(logline::Escrow(2)); }, 30s));
  const TPlace stack = PlaceOf(*Main->AcceptButton1);
  ASSERT_TRUE(Drive([&] { Click(window, stack.cx(), stack.cy()); }));
  ASSERT_TRUE(PumpUntil([] { return Has(logline::kStacked); }, 30s));

  // The log, copied as a technician does: a click in it, Ctrl+A, Ctrl+C.
  const TPlace memo = PlaceOf(*Main->Memo1);
  ToolResult clipboard;
  std::string shown;
  ASSERT_TRUE(Drive([&] {
    Click(window, memo.cx(), memo.cy());
    Keys({"ctrl+a", "ctrl+c"});
    std::this_thread::sleep_for(200ms);
    clipboard = RunTool({"xclip", "-o", "-selection", "clipboard"}, 10s);
  }));
  const std::string logged = Main->Memo1->Lines.Text();
  // Polling may have added a line after the copy: the copy is the log as it was then.
  EXPECT_EQ(logged.compare(0, clipboard.out.size(), clipboard.out), 0);
  EXPECT_NE(clipboard.out.find(logline::kStacked), std::string::npos);

  ASSERT_TRUE(Drive([&] { Click(window, connect.cx(), connect.cy()); }));
  ASSERT_TRUE(PumpUntil([] { return Main->ConButton->Caption() == "Connect"; }, 30s));
  EXPECT_TRUE(Main->ComboBox1->Enabled());
}

TEST_F(MainWindowX11, OpenFailureShowsAModalMessageBoxThatEnterCloses) {
  Start("/nonexistent/zanbrel-com1");
  const TPlace connect = PlaceOf(*Main->ConButton);
  const TPlace hold = PlaceOf(*Main->HoldButton);
  TModalSnapshot seen;
  bool closed = false;
  ASSERT_TRUE(Drive([&] {
    Click(window, connect.cx(), connect.cy());
    if (!WaitFor([] { return ModalSnapshot().up; }, 20s)) return;
    seen = ModalSnapshot();
    Click(window, hold.cx(), hold.cy());  // not taken while the box is up
    Keys({"Return"});
    closed = WaitFor([] { return !ModalSnapshot().up; }, 10s);
  }));
  ASSERT_TRUE(seen.up);
  EXPECT_EQ(seen.caption, "zanbrel");
  bool text = false;
  for (const TModalWidget& widget : seen.widgets) {
    EXPECT_FALSE(widget.icon);
    text = text || widget.label.rfind("Ошибка подключения!!!\n", 0) == 0;
  }
  EXPECT_TRUE(text);
  EXPECT_TRUE(closed);
  EXPECT_EQ(Main->ConButton->Caption(), "Connect");
  EXPECT_TRUE(Main->Memo1->Lines.Lines().empty());
}

// A pulled adapter while polling: the window disconnects by itself and says so in a message box that
// names the port and the reason; the log keeps what it had. Connect works on the device that came back.
TEST_F(MainWindowX11, APulledAdapterDisconnectsWithAMessageAndConnectWorksOnTheDeviceThatCameBack) {
  SimProcess sim;
  ConnectToIdling(sim);
  const std::vector<std::string> before = Main->Memo1->Lines.Lines();

  sim.Send("unplug");
  TModalSnapshot seen;
  bool closed = false;
  ASSERT_TRUE(Drive([&] {
    if (!WaitFor([] { return ModalSnapshot().up; }, 20s)) return;
    seen = ModalSnapshot();
    Keys({"Return"});
    closed = WaitFor([] { return !ModalSnapshot().up; }, 10s);
  }));
  ASSERT_TRUE(seen.up);
  EXPECT_EQ(seen.caption, "zanbrel");
  const std::string message =
      "Порт потерян!!!\n" + sim.LinkPath() + ": the device is gone or failed (cable pulled?)";
  EXPECT_TRUE(std::any_of(seen.widgets.begin(), seen.widgets.end(), [&message](const TModalWidget& widget) {
    return widget.label == message;
  })) << message;
  EXPECT_TRUE(closed);
  EXPECT_FALSE(Main->Connected);
  EXPECT_EQ(Main->ConButton->Caption(), "Connect");
  EXPECT_TRUE(Main->ComboBox1->Enabled());
  EXPECT_FALSE(Main->Timer1->Enabled());
  EXPECT_EQ(Main->Memo1->Lines.Lines(), before);

  sim.Send("replug");
  ASSERT_TRUE(Drive([&] { Click(window, connect.cx(), connect.cy()); }));
  ASSERT_TRUE(PumpUntil([] { return Has(logline::kCurrencyAssign) && Main->Timer1->Enabled(); }, 30s));
  EXPECT_EQ(Main->ConButton->Caption(), "Disconnect");
  // Idling once the reset's initialisation is over (the first poll may still find the old idling).
  ASSERT_TRUE(PumpUntil(
      [] { return Has(logline::For(0x1B)) && Main->Memo1->Lines.Lines().back() == logline::kIdling; }, 30s));
  sim.Send("insert 2");
  EXPECT_TRUE(PumpUntil([] { return Has(logline::Escrow(2)); }, 30s));
}

}  // namespace
