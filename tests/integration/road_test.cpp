// The tool against id003-sim: what the operator sees in the log and the labels, and what went out on the
// line as the simulator traced it.
#include <gtest/gtest.h>

#include <algorithm>

#include "bill_road.h"
#include "host_frames.h"
#include "log_lines.h"
#include "main_window.h"
#include "pacer.h"
#include "pty_pair.h"
#include "sim_process.h"
#include "ui/MUnit.h"

namespace {

using Lines = std::vector<std::string>;
using namespace logline;

const std::string kEscrow2 = Escrow(2);

class Road : public MainWindowTest {
 protected:
  Lines From(const std::string& first) const {
    auto it = std::find(Log().rbegin(), Log().rend(), first);
    if (it == Log().rend()) return {};
    return Lines(it.base() - 1, Log().end());
  }

  // The version text ends in a zero byte, as a device pads it; without one, the label would go on
  // into the answer's check bytes.
  SimProcess sim{{"--software-hex", "53494D2D382056322E3130205255420000", "--boot", "B042", "--channel",
                  "1=1", "--channel", "8=0xFF"}};
  ScopedEnv com1{"ZANBREL_COM1", sim.LinkPath()};
  ScopedEnv com2{"ZANBREL_COM2", "/nonexistent/com2"};
  Pacer pacer;  // waits poll as the timer does, until a line is logged anew
};

TEST_F(Road, ConnectReadsTheDeviceAndTheLineCarriesTheStartUpInOrder) {
  Main->ConButton->Click();
  EXPECT_TRUE(Application->UnshownMessages.empty());
  EXPECT_EQ(Main->Label5->Caption(), "SIM-8 V2.10 RUB");
  EXPECT_EQ(Main->Label4->Caption(), "B042");
  ASSERT_EQ(Main->ListBox1->Items.Count(), 8);
  EXPECT_EQ(Main->ListBox1->Items[0], "01 - 10");
  EXPECT_EQ(Main->ListBox1->Items[7], "08 - 2550");
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().front(), kPowerUp);
  Lines connect = {hostframe::kStatus};
  connect.insert(connect.end(), hostframe::kConnect.begin(), hostframe::kConnect.end());
  EXPECT_EQ(sim.HostFrames(), connect);
  // After the reset the device initialises, then reports idling: the inhibit was released.
  EXPECT_TRUE(pacer.UntilLogged(kIdling));
}

TEST_F(Road, ABillGoesThroughTheEscrowIntoTheStacker) {
  ASSERT_TRUE(ConnectAndStackABill(sim, pacer));
  EXPECT_EQ(From(kEscrow2), (Lines{kEscrow2, kAck, kStacking, kVendValid, kStacked, kIdling}));
  // The Vend valid was acknowledged at once, and only once.
  const Lines frames = sim.HostFrames();
  EXPECT_EQ(std::count(frames.begin(), frames.end(), hostframe::kAck), 1);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), hostframe::kStack1), 1);
}

TEST_F(Road, AReturnedBillComesBackOutAndARejectedOneSaysWhy) {
  Main->ConButton->Click();
  ASSERT_TRUE(pacer.UntilLogged(kIdling));
  sim.Send("insert 5");
  ASSERT_TRUE(pacer.UntilLogged(Escrow(5)));
  Main->ReturnButton->Click();
  ASSERT_TRUE(pacer.UntilLogged(kIdling));
  EXPECT_EQ(From(kAck), (Lines{kAck, kReturning, kIdling}));

  sim.Send("reject 76");
  ASSERT_TRUE(pacer.UntilLogged(kIdling));
  const Lines reject = From(kAccepting);
  ASSERT_GE(reject.size(), 2u);
  EXPECT_EQ(reject[1], Reject(0x76));
}

TEST_F(Road, DisconnectAndAMissingPortBehaveAsTheOperatorExpects) {
  Main->ConButton->Click();
  Main->ConButton->Click();
  EXPECT_FALSE(Main->Connected);
  const std::size_t frames = sim.HostFrames().size();
  Main->Timer1->Tick();  // the timer is off; even a stray tick finds no port
  EXPECT_EQ(sim.HostFrames().size(), frames);

  Main->ComboBox1->SetItemIndex(1);  // COM2 names a device that is not there
  Main->ConButton->Click();
  EXPECT_FALSE(Main->Connected);
  ASSERT_EQ(Application->UnshownMessages.size(), 1u);
  EXPECT_EQ(Application->UnshownMessages[0].text, "Ошибка подключения!!!\n/nonexistent/com2: no such device");
}

}  // namespace
