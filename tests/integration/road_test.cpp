// The tool against id003-sim: what the operator sees in the log and the labels, and what went out on the
// line as the simulator traced it.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "main_window.h"
#include "pty_pair.h"
#include "sim_process.h"
#include "ui/MUnit.h"

namespace {

using Lines = std::vector<std::string>;

const char* const kEscrow2 = "Распознана купюра, канал 62, деноминация 02 (Escrow) - 13h+62h";
const char* const kAck = "Подтверждено (ACK) - 50h";
const char* const kStacking = "Укладка (Stacking) - 14h";
const char* const kVendValid = "Данные верны (Vend valid) - 15h";
const char* const kStacked = "Уложена (Stacked) - 16h";
const char* const kIdling = "Включен (Idling) - 11h";
const char* const kReturning = "Возвращение (Returning) - 18h";
const char* const kAccepting = "Принятие (Accepting) - 12h";

class Road : public MainWindowTest {
 protected:
  // Polls as the timer does, a tick every 200 ms, until `line` is logged anew (or gives up).
  bool PollUntil(const std::string& line, int ticks = 40) {
    const std::size_t start = Log().size();
    for (int i = 0; i < ticks; ++i) {
      if (std::find(Log().begin() + static_cast<long>(std::min(start, Log().size())), Log().end(), line) !=
          Log().end())
        return true;
      const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      Main->Timer1->Tick();
      std::this_thread::sleep_until(next);
    }
    return false;
  }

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
  EXPECT_EQ(Log().front(), "Подано питание (Power Up) - 40h");
  EXPECT_EQ(sim.HostFrames(), (Lines{"FC 05 11 27 56", "FC 05 40 2B 15", "FC 05 88 6F 5F", "FC 05 89 E6 4E",
                                     "FC 05 8A 7D 7C", "FC 06 C3 00 04 D6"}));
  // After the reset the device initialises, then reports idling: the inhibit was released.
  EXPECT_TRUE(PollUntil(kIdling));
}

TEST_F(Road, ABillGoesThroughTheEscrowIntoTheStacker) {
  Main->ConButton->Click();
  ASSERT_TRUE(PollUntil(kIdling));
  sim.Send("insert 2");
  ASSERT_TRUE(PollUntil(kEscrow2));
  Main->AcceptButton1->Click();
  ASSERT_TRUE(PollUntil(kIdling));
  EXPECT_EQ(From(kEscrow2), (Lines{kEscrow2, kAck, kStacking, kVendValid, kStacked, kIdling}));
  // The Vend valid was acknowledged at once, and only once.
  const Lines frames = sim.HostFrames();
  EXPECT_EQ(std::count(frames.begin(), frames.end(), "FC 05 50 AA 05"), 1);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), "FC 05 41 A2 04"), 1);
}

TEST_F(Road, AReturnedBillComesBackOutAndARejectedOneSaysWhy) {
  Main->ConButton->Click();
  ASSERT_TRUE(PollUntil(kIdling));
  sim.Send("insert 5");
  ASSERT_TRUE(PollUntil("Распознана купюра, канал 65, деноминация 05 (Escrow) - 13h+65h"));
  Main->ReturnButton->Click();
  ASSERT_TRUE(PollUntil(kIdling));
  EXPECT_EQ(From(kAck), (Lines{kAck, kReturning, kIdling}));

  sim.Send("reject 76");
  ASSERT_TRUE(PollUntil(kIdling));
  const Lines reject = From(kAccepting);
  ASSERT_GE(reject.size(), 2u);
  EXPECT_EQ(reject[1], "Возврат по ошибке оценки деноминации (Denomination assessing error) - 17h+76h");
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
