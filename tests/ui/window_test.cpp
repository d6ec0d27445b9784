// TMain without a display: its controls, the connect and disconnect sequences and the commands, with
// the test playing the device on a pseudo-terminal.
#include <array>
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

#include "log_lines.h"
#include "main_window.h"
#include "platform/text/cp1251.h"
#include "pty_pair.h"
#include "ui/MUnit.h"

namespace {

using wire::Bytes;
using wire::Frame;

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

TEST(MainWindow, HasEveryControlWhereItBelongs) {
  TMain* form = nullptr;
  Application->CreateForm(form);
  Main = form;
  struct Case {
    TControl* control;
    TWinControl* parent;
    int left, top, width, height;
    const char* caption;
    int tabOrder;
  };
  const Case cases[] = {
      {form->Panel1, form, 0, 0, 302, 49, "", 1},
      {form->Label1, form->Panel1, 8, 21, 102, 13, "Порт подключения:", -1},
      {form->ComboBox1, form->Panel1, 112, 13, 89, 21, "", 0},
      {form->ConButton, form->Panel1, 208, 13, 81, 21, "Connect", 1},
      {form->Memo1, form, 0, 136, 680, 633, "", 0},
      {form->Panel2, form, 583, 0, 95, 132, "", 2},
      {form->AcceptButton1, form->Panel2, 3, 3, 88, 26, "Принять Stack1", 0},
      {form->AcceptButton2, form->Panel2, 3, 28, 88, 26, "Принять Stack2", 2},
      {form->ReturnButton, form->Panel2, 3, 53, 88, 26, "Отклонить", 1},
      {form->HoldButton, form->Panel2, 3, 78, 88, 26, "Hold", 3},
      {form->Button1, form->Panel2, 3, 103, 88, 26, "Wait", 4},
      {form->Panel3, form, 302, 0, 138, 132, "", 3},
      {form->GroupBox1, form->Panel3, 4, 2, 130, 126, " Каналы: ", 0},
      {form->ListBox1, form->GroupBox1, 4, 13, 122, 109, "", 0},
      {form->Panel4, form, 0, 49, 302, 83, "", 4},
      {form->GroupBox2, form->Panel4, 2, 1, 297, 78, " Версии ПО: ", 0},
      {form->Label2, form->GroupBox2, 8, 24, 26, 13, "Boot:", -1},
      {form->Label3, form->GroupBox2, 8, 48, 44, 13, "Program:", -1},
      {form->Label4, form->GroupBox2, 55, 24, 3, 13, "", -1},
      {form->Label5, form->GroupBox2, 55, 48, 3, 13, "", -1},
      {form->Panel5, form, 440, 0, 143, 132, "", 5},
      {form->GroupBox3, form->Panel5, 4, 3, 135, 124, " Inhibit: ", 0},
      {form->UnInhButton, form->GroupBox3, 5, 45, 125, 26, "UnInhibit (Idling)", 0},
      {form->InhibButton, form->GroupBox3, 5, 70, 125, 26, "Inhibit (No Accepting)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->Name);
    EXPECT_EQ(c.control->Parent(), c.parent);
    EXPECT_EQ(
        (std::vector<int>{c.control->Left(), c.control->Top(), c.control->Width(), c.control->Height()}),
        (std::vector<int>{c.left, c.top, c.width, c.height}));
    EXPECT_EQ(c.control->Caption(), c.caption);
    EXPECT_EQ(c.control->TabOrder, c.tabOrder);
  }
  EXPECT_EQ(form->Caption(), "Zanbrel");
  EXPECT_EQ(form->ClientWidth, 679);
  EXPECT_EQ(form->ClientHeight, 769);
  EXPECT_EQ(form->BorderStyle, TBorderStyle::Single);
  EXPECT_FALSE(form->BorderIconMaximize);
  EXPECT_EQ(form->Position, TPosition::DesktopCenter);
  EXPECT_EQ(form->Font().Name, "Tahoma");
  EXPECT_EQ(form->Font().Height, -11);
  EXPECT_EQ(form->ConButton->Font().Name, "Tahoma");
  EXPECT_EQ(form->Memo1->Font().Name, "Fixedsys");
  EXPECT_EQ(form->Memo1->Font().Height, -13);
  EXPECT_EQ(form->Memo1->Font().Charset, TFontCharset::Russian);
  EXPECT_TRUE(form->Memo1->ReadOnly);
  EXPECT_TRUE(form->Memo1->WordWrap);
  EXPECT_EQ(form->Memo1->ScrollBars, TScrollStyle::None);
  EXPECT_EQ(form->ComboBox1->Items.Lines(), (Lines{"COM1", "COM2"}));
  EXPECT_EQ(form->ComboBox1->Text(), "COM1");
  EXPECT_EQ(form->ComboBox1->Style, TComboBoxStyle::DropDownList);
  EXPECT_FALSE(form->ListBox1->Enabled());
  EXPECT_EQ(form->ListBox1->ItemHeight, 13);
  EXPECT_TRUE(form->Label4->AutoSize && form->Label5->AutoSize && form->Label5->ShowAccelChar);
  EXPECT_EQ(form->Timer1->Interval(), 200u);
  EXPECT_FALSE(form->Timer1->Enabled());
  EXPECT_FALSE(form->Connected);
  EXPECT_EQ(form->PortHandle, HANDLE{});
  delete form;
  Main = nullptr;
}

// A device that answers the start-up dialogue: status, reset, versions, currency, inhibit.
struct DeviceScript {
  Bytes status = Frame({0x1A});
  Bytes version = Frame({0x88, 'Z', 'N', 'B', '-', '8', ' ', 'V', '1', '.', '2', '3', 0x00});
  Bytes boot = Frame({0x89, 'B', '0', '0', '7'});
  // clang-format off
  Bytes currency = Frame({0x8A, 0x61, 0x52, 1,  0, 0x62, 0x52, 5,  0, 0x63, 0x52, 10, 0, 0x64, 0x52, 50,   0,
                          0x65, 0x52, 100,  0, 0x66, 0x52, 0,  0, 0x67, 0x52, 0xFF, 0, 0x68, 0x52, 200, 0});
  // clang-format on
  bool silent = false;

  Bytes Answer(const Bytes& frame) const {
    if (silent) return {};
    switch (frame[2]) {
      case 0x11: return status;
      case 0x40: return Frame({0x50});
      case 0x88: return version;
      case 0x89: return boot;
      case 0x8A: return currency;
      case 0xC3: return Frame({0xC3, frame[3]});
      case 0x50: return {};
      default: return Frame({0x50});
    }
  }
};

class Window : public MainWindowTest {
 protected:
  Bytes Heard(std::size_t i) {
    const auto frames = device.Frames();
    return i < frames.size() ? frames[i].frame : Bytes{};
  }
  static Bytes Sent(const StoredFrame& f) { return Bytes(f.Frame(), f.Frame() + f.Length()); }
  const Lines& Channels() const { return Main->ListBox1->Items.Lines(); }

  PtyPair pty;
  ScopedEnv com1{"ZANBREL_COM1", pty.SlavePath()};
  std::mutex lock;
  DeviceScript script;
  Responder device{pty, [this](const Bytes& frame) {
                     std::lock_guard<std::mutex> guard(lock);
                     return script.Answer(frame);
                   }};
};

// The order the focus moves in and both backends realise the children in: those that take focus by
// their TabOrder, then those that take none (the labels) in the order they were made.
TEST(MainWindow, ChildrenInTabOrderAreThoseThatTakeFocusThenTheLabels) {
  TMain* form = nullptr;
  Application->CreateForm(form);
  const struct {
    TWinControl* parent;
    std::vector<TControl*> order;
  } cases[] = {
      {form, {form->Memo1, form->Panel1, form->Panel2, form->Panel3, form->Panel4, form->Panel5}},
      {form->Panel1, {form->ComboBox1, form->ConButton, form->Label1}},
      {form->Panel2,
       {form->AcceptButton1, form->ReturnButton, form->AcceptButton2, form->HoldButton, form->Button1}},
      {form->GroupBox2, {form->Label2, form->Label3, form->Label4, form->Label5}},
      {form->GroupBox3, {form->UnInhButton, form->InhibButton}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parent->Name);
    EXPECT_EQ(c.parent->TabOrdered(), c.order);
  }
  delete form;
}

// Where the window goes on work areas of laptops and desktops, with and without a window frame: the
// log gives up what the work area lacks, everything above it stays, and a window that fits is
// centred as it was designed.
TEST(MainWindow, OnAWorkAreaTooLowTheLogGivesUpWhatIsMissingAndTheWindowLiesInside) {
  struct Case {
    const char* screen;
    TScreenRect work;
    TFrameSize frame;
    TScreenRect client;
    int logHeight;
  };
  const Case cases[] = {
      {"1280x1024, framed: fits", {0, 0, 1280, 1024}, {3, 26, 3, 3}, {300, 139, 679, 769}, 633},
      {"1920x1080 beside a 1280 one", {1280, 0, 1920, 1040}, {8, 31, 8, 8}, {1900, 147, 679, 769}, 633},
      {"exactly high enough", {0, 0, 800, 798}, {3, 26, 3, 3}, {60, 26, 679, 769}, 633},
      {"1366x768, task bar below", {0, 0, 1366, 728}, {3, 26, 3, 3}, {343, 26, 679, 699}, 563},
      {"1366x768, a panel above", {0, 27, 1366, 741}, {0, 0, 0, 0}, {343, 27, 679, 741}, 605},
      {"1024x700, no frame", {0, 0, 1024, 700}, {0, 0, 0, 0}, {172, 0, 679, 700}, 564},
      {"640x200: the log keeps a few lines", {0, 0, 640, 200}, {0, 0, 0, 0}, {0, 0, 679, 236}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    TMain* form = nullptr;
    Application->CreateForm(form);
    EXPECT_EQ(PlaceForm(*form, c.work, c.frame), c.client);
    EXPECT_EQ(form->ClientHeight, c.client.height);
    EXPECT_EQ(form->Memo1->Height(), c.logHeight);
    EXPECT_EQ(form->Memo1->Top(), 136);
    EXPECT_EQ(form->Memo1->Width(), 680);
    EXPECT_EQ(form->Panel2->Height(), 132);
    EXPECT_EQ(form->ClientWidth, 679);
    delete form;
  }
}

// A frame that turns up once the window is shown (a window manager's) takes its height off the log too.
TEST(MainWindow, PlacedAgainWithAFrameFoundLaterTheLogGivesUpTheFramesHeight) {
  TMain* form = nullptr;
  Application->CreateForm(form);
  EXPECT_EQ(PlaceForm(*form, {0, 0, 1024, 700}, {0, 0, 0, 0}), (TScreenRect{172, 0, 679, 700}));
  EXPECT_EQ(PlaceForm(*form, {0, 0, 1024, 700}, {1, 24, 1, 1}), (TScreenRect{172, 24, 679, 675}));
  EXPECT_EQ(form->Memo1->Height(), 539);
  delete form;
}

TEST_F(Window, ConnectWalksTheDeviceThroughItsStartUpAndFillsTheWindow) {
  Main->ConButton->Click();

  const auto frames = device.Frames();
  const Bytes expected[] = {Sent(StatusRequest),         Sent(ResetFrame),
                            Sent(VersionRequest),        Sent(BootVersionRequest),
                            Sent(CurrencyAssignRequest), Sent(InhibitOffFrame)};
  ASSERT_EQ(frames.size(), std::size(expected));
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].frame, expected[i]) << i;
  // The device's thread notes each frame when it wakes up, which on a busy machine (or under the
  // sanitizers) can be several milliseconds after the frame arrived, so the gaps it sees may come out
  // short by that much. A missing pause would show as a gap of about nothing.
  const auto slack = std::chrono::milliseconds(20);
  EXPECT_GE(frames[1].at - frames[0].at, std::chrono::milliseconds(1000 + 65) - slack);
  for (std::size_t i = 2; i < frames.size(); ++i)
    EXPECT_GE(frames[i].at - frames[i - 1].at, std::chrono::milliseconds(65) - slack);

  EXPECT_TRUE(Main->Connected);
  EXPECT_EQ(Main->ConButton->Caption(), "Disconnect");
  EXPECT_FALSE(Main->ComboBox1->Enabled());
  EXPECT_TRUE(Main->Timer1->Enabled());
  EXPECT_EQ(Main->Label5->Caption(), "ZNB-8 V1.23");
  EXPECT_EQ(Main->Label4->Caption(), "B007");
  EXPECT_EQ(Channels(), (Lines{"01 - 10", "02 - 50", "03 - 100", "04 - 500", "05 - 1000", "06 - 0",
                               "07 - 2550", "08 - 2000"}));
  EXPECT_EQ(Log(), (Lines{logline::kInhibit, logline::kAck, logline::For(0x88), logline::For(0x89),
                          logline::kCurrencyAssign}));

  // Polling: each tick is one status exchange.
  {
    std::lock_guard<std::mutex> guard(lock);
    script.status = Frame({0x11});
  }
  Main->Timer1->Tick();
  EXPECT_EQ(Heard(6), Sent(StatusRequest));
  EXPECT_EQ(Log().back(), logline::kIdling);
  Main->Timer1->Tick();
  EXPECT_EQ(Log().size(), 6u);
}

TEST_F(Window, WithASilentDeviceTheConnectStillCompletes) {
  script.silent = true;
  Main->ConButton->Click();
  EXPECT_TRUE(Main->Connected);
  EXPECT_EQ(Main->ConButton->Caption(), "Disconnect");
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(Main->Label4->Caption(), "");
  // Positions 3 to 5 of the version request still in the buffer: 88h, 6Fh, 5Fh in Windows-1251.
  EXPECT_EQ(Main->Label5->Caption(), "€o_");
  EXPECT_EQ(Channels(),
            (Lines{"01 - ?", "02 - ?", "03 - ?", "04 - ?", "05 - ?", "06 - ?", "07 - ?", "08 - ?"}));
  EXPECT_TRUE(Application->UnshownMessages.empty());
}

TEST_F(Window, VersionTextsAreTheDevicesBytesCutAtTheFirstZero) {
  // A short version text is followed by its check bytes, then the zeros of the earlier clear.
  Byte buffer[256] = {};
  const Bytes shortVersion = Frame({0x88, 'V', '1', '&', '&', '@', 'x'});
  std::memcpy(buffer, shortVersion.data(), shortVersion.size());
  const std::string crc = text::Cp1251ToUtf8(std::string(shortVersion.end() - 2, shortVersion.end()));
  EXPECT_EQ(VersionText(buffer, 3, 43), "V1&&@x" + crc.substr(0, crc.find('\0')));
  const Bytes cyrillic = Frame({0x88, 0xC2, 0xE5, 0xF0, 0x00, 'X'});  // "Вер", a zero, then more
  std::memset(buffer, 0, sizeof buffer);
  std::memcpy(buffer, cyrillic.data(), cyrillic.size());
  EXPECT_EQ(VersionText(buffer, 3, 43), "Вер");
  // A first byte below 3 leaves no text; one of 4 cuts it at position 4.
  const Byte lengths[][6] = {{0, 0, 0, 'a', 'b', 'c'}, {2, 0, 0, 'a', 'b', 'c'}, {4, 0, 0, 'a', 'b', 'c'}};
  EXPECT_EQ(VersionText(lengths[0], 3, 6), "");
  EXPECT_EQ(VersionText(lengths[1], 3, 6), "");
  EXPECT_EQ(VersionText(lengths[2], 3, 6), "ab");
}

// What the connect read is kept once, as data, and the labels and the list are made from it: texts
// with an ampersand and Cyrillic, and a currency answer cut after channel 3, whose later channels the
// answer did not reach (the cleared buffer's zeros there are no channel values).
TEST_F(Window, TheDevicesDataIsKeptOnceAndShownFromIt) {
  script.version = Frame({0x88, 'R', '&', 'D', ' ', 0xC6, 0x00});  // "R&D Ж"
  script.boot = Frame({0x89, 0xC1, '&', '0', '2'});                // "Б&02"
  script.currency.resize(14);  // SYNC, length, 8Ah and three entries: channel 3's value is byte 13
  Main->ConButton->Click();
  const DeviceData& device = Main->Device();
  EXPECT_TRUE(device.read);
  EXPECT_TRUE(device.softwareAnswered && device.bootAnswered);
  EXPECT_EQ(device.software, "R&D \xC6");
  EXPECT_EQ(device.SoftwareText(), "R&D Ж");
  EXPECT_EQ(device.BootText(), "Б&02");
  EXPECT_EQ(Main->Label5->Caption(), device.SoftwareText());
  EXPECT_EQ(Main->Label4->Caption(), device.BootText());
  const std::array<std::optional<int>, 8> channels = {10, 50, 100, {}, {}, {}, {}, {}};
  EXPECT_EQ(device.channels, channels);
  EXPECT_EQ(Channels(),
            (Lines{"01 - 10", "02 - 50", "03 - 100", "04 - ?", "05 - ?", "06 - ?", "07 - ?", "08 - ?"}));
  // A silent device: the versions are not answered (the label shows the request's bytes still in the buffer).
  Main->ConButton->Click();
  script.silent = true;
  Main->ConButton->Click();
  EXPECT_FALSE(Main->Device().softwareAnswered || Main->Device().bootAnswered);
  EXPECT_EQ(Main->Label5->Caption(), "€o_");
  EXPECT_EQ(Main->Device().ChannelText(1), "?");
}

TEST_F(Window, AnAmpersandInAVersionReachesTheLabelForItToMark) {
  script.version = Frame({0x88, 'R', '&', 'D', ' ', '&', '&', ' ', 'u', '@', 'h', 0x00});
  Main->ConButton->Click();
  EXPECT_EQ(Main->Label5->Caption(), "R&D && u@h");
  EXPECT_TRUE(Main->Label5->ShowAccelChar);
}

TEST_F(Window, DisconnectStopsPollingAndClosesThePortKeepingWhatIsShown) {
  Main->ConButton->Click();
  const Lines log = Log(), channels = Channels();
  Main->ConButton->Click();
  EXPECT_FALSE(Main->Connected);
  EXPECT_FALSE(Main->Timer1->Enabled());
  EXPECT_EQ(Main->PortHandle, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(Main->ComboBox1->Enabled());
  EXPECT_EQ(Main->ConButton->Caption(), "Connect");
  EXPECT_EQ(Log(), log);
  EXPECT_EQ(Channels(), channels);
  EXPECT_EQ(Main->Label5->Caption(), "ZNB-8 V1.23");
  // The port is free again: another program may open it.
  TLinkState other{};
  EXPECT_TRUE(devlink::OpenPort(other, "COM1").opened);
  devlink::ClosePort(other);
}

TEST_F(Window, ASecondConnectEmptiesTheLogButKeepsThePreviousAnswer) {
  Main->ConButton->Click();
  Main->ConButton->Click();
  // The last answer before the disconnect was the inhibit echo; a first status equal to it is not logged.
  {
    std::lock_guard<std::mutex> guard(lock);
    script.status = Frame({0xC3, 0x00});
  }
  Main->ConButton->Click();
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().front(), logline::kAck);
  EXPECT_EQ(Channels().size(), 8u);
}

TEST_F(Window, EachCommandButtonSendsItsOneFrame) {
  Main->ConButton->Click();
  struct Case {
    TButton* button;
    const StoredFrame& frame;
  };
  const Case cases[] = {{Main->AcceptButton1, Stack1Frame}, {Main->AcceptButton2, Stack2Frame},
                        {Main->ReturnButton, ReturnFrame},  {Main->HoldButton, HoldFrame},
                        {Main->Button1, WaitFrame},         {Main->UnInhButton, InhibitOffFrame},
                        {Main->InhibButton, InhibitOnFrame}};
  for (const Case& c : cases) {
    const std::size_t before = device.Frames().size();
    c.button->Click();
    const auto frames = device.Frames();
    ASSERT_EQ(frames.size(), before + 1) << c.button->Name;
    EXPECT_EQ(frames.back().frame, Sent(c.frame)) << c.button->Name;
  }
}

TEST_F(Window, TheSameAcknowledgementTwiceIsLoggedOnceUnlessAPollChangedTheAnswer) {
  Main->ConButton->Click();
  const std::size_t before = Log().size();
  Main->AcceptButton1->Click();  // answered 50h
  Main->AcceptButton1->Click();
  EXPECT_EQ(Log().size(), before + 1);
  EXPECT_EQ(Log().back(), logline::kAck);
  Main->Timer1->Tick();  // a poll answered 1Ah
  Main->AcceptButton1->Click();
  EXPECT_EQ(Log().size(), before + 3);
  EXPECT_EQ(Log().back(), logline::kAck);
}

TEST_F(Window, CommandsWithNoPortOpenSendNothingAndLogNothing) {
  const auto start = Clock::now();
  Main->AcceptButton1->Click();
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(65));
  Main->InhibButton->Click();
  EXPECT_TRUE(device.Frames().empty());
  EXPECT_TRUE(Log().empty());
}

TEST_F(Window, APortThatCannotBeOpenedLeavesTheWindowIdleAndSaysWhy) {
  Main->ConButton->Click();
  Main->ConButton->Click();
  const Lines log = Log(), channels = Channels();
  ScopedEnv missing("ZANBREL_COM1", "/nonexistent/ttyUSB7");
  Main->ConButton->Click();
  EXPECT_FALSE(Main->Connected);
  EXPECT_TRUE(Main->ComboBox1->Enabled());
  EXPECT_EQ(Main->ConButton->Caption(), "Connect");
  EXPECT_FALSE(Main->Timer1->Enabled());
  EXPECT_EQ(Log(), log);
  EXPECT_EQ(Channels(), channels);
  EXPECT_EQ(Main->Label4->Caption(), "B007");
  ASSERT_EQ(Application->UnshownMessages.size(), 1u);
  const TMessageBoxRequest& message = Application->UnshownMessages[0];
  EXPECT_EQ(message.text, "Ошибка подключения!!!\n/nonexistent/ttyUSB7: no such device");
  EXPECT_EQ(message.caption, Application->Title());
  EXPECT_EQ(message.icon, TMessageIcon::None);
}

// A timer whose widget cannot be started or stopped, as a toolkit out of resources fails.
struct FailingTimerPeer : TPeer {
  void Changed(TProperty) override { throw std::runtime_error("no timer left"); }
};

TEST_F(Window, AToolkitFailureDuringConnectIsReportedAndTheNextPressDisconnects) {
  Main->Timer1->Peer = std::make_unique<FailingTimerPeer>();
  Main->ConButton->Click();
  ASSERT_EQ(Application->UnshownMessages.size(), 1u);
  EXPECT_EQ(Application->UnshownMessages[0].text, "Ошибка подключения!!!");
  EXPECT_EQ(Application->UnshownMessages[0].icon, TMessageIcon::None);
  EXPECT_TRUE(Main->Connected);  // nothing done before the failure is undone
  EXPECT_EQ(device.Frames().size(), 6u);

  // The disconnect fails at its first step too, and reports it.
  Main->ConButton->Click();
  ASSERT_EQ(Application->UnshownMessages.size(), 2u);
  EXPECT_EQ(Application->UnshownMessages[1].text, "Ошибка отключения!!!");
  EXPECT_TRUE(Main->Connected);

  Main->Timer1->Peer.reset();
  Main->ConButton->Click();
  EXPECT_FALSE(Main->Connected);
  EXPECT_EQ(Main->ConButton->Caption(), "Connect");
}

TEST(Application, TitleIsTheProgramNameLowerCasedAfterItsFirstCharacter) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/zanbrel", "zanbrel"},
      {"C:\\Tools\\ZANBREL.EXE", "Zanbrel"},
      {"build/src/Zanbrel", "Zanbrel"},
      {"zanbrel.exe", "zanbrel"},
      {"./a.b.c", "a.b"},
  };
  for (const auto& [path, title] : cases) {
    TApplication app;
    app.SetTitleFromProgram(path);
    EXPECT_EQ(app.Title(), title) << path;
  }
}

TEST(Application, AFailureEscapingAHandlerIsShownWithTheErrorIconAndTheProgramGoesOn) {
  TApplication app;
  app.SetTitleFromProgram("zanbrel");
  bool after = false;
  app.Dispatch([] { throw std::runtime_error("Cannot append a line"); });
  app.Dispatch([&] { after = true; });
  EXPECT_TRUE(after);
  ASSERT_EQ(app.UnshownMessages.size(), 1u);
  EXPECT_EQ(app.UnshownMessages[0].text, "Cannot append a line");
  EXPECT_EQ(app.UnshownMessages[0].caption, "zanbrel");
  EXPECT_EQ(app.UnshownMessages[0].icon, TMessageIcon::Error);
}

}  // namespace
