#include "ui/MUnit.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "decode/decoder.h"
#include "link/view.h"
#include "platform/comm/port_names.h"
#include "platform/comm/rfc2217.h"
#include "platform/text/cp1251.h"

TMain* Main = nullptr;

namespace {

const char* const kConnectFailed = "Ошибка подключения!!!";
const char* const kDisconnectFailed = "Ошибка отключения!!!";
const char* const kPortLost = "Порт потерян!!!";
const char* const kServerNotTaking = "Сервер не принимает запросы!!!";

// Where a control lies within its parent and how large it is, in pixels, as the window was designed.
struct At {
  int left, top;
};
struct Size {
  int width, height;
};
// A control's place in its parent's tab order; kNoFocus for one that takes no focus (a label).
struct Tab {
  int order;
};
constexpr Tab kNoFocus{-1};

template <class Control>
Control* Make(TComponent* owner, TWinControl* parent, const char* name, At at, Size size, Tab tab,
              const char* caption = "") {
  auto* control = new Control(owner);
  control->Name = name;
  control->SetParent(parent);
  control->SetBounds(at.left, at.top, size.width, size.height);
  control->SetCaption(caption);
  control->TabOrder = tab.order;
  return control;
}

// The bytes in content positions first to min(last, L) of a buffer's view, cut at the first zero.
std::string VersionBytes(const Byte* buffer, int first, int last) {
  std::string bytes = LpView(buffer).Piece(first, last - first + 1);
  const auto zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.erase(zero);
  return bytes;
}

std::string ValueText(const std::optional<int>& value) { return value ? std::to_string(*value) : "?"; }

void ShowMessage(const std::string& text) {
  Application->MessageBox({text, Application->Title(), TMessageIcon::None});
}

}  // namespace

TMain::TMain(TComponent* owner) : TForm(owner), TLinkState{} {
  // The bytes of the answer in the buffer: those read since the last frame went out (the decoder's
  // acknowledgement is a frame too, and its reply replaces the answer).
  counting_ = devlink::TapLine([this](devlink::Direction direction, const Byte*, std::size_t count) {
    arrived_ = direction == devlink::Direction::Sent ? 0 : arrived_ + static_cast<int>(count);
  });
  // The link says it once when it begins holding requests back, and again only after the server took
  // them once more.
  heldBackHeard_ = devlink::TapNotes([this](const devlink::LinkNote& note) {
    if (note.kind == devlink::LinkNote::kHeldBack) heldBack_ = note.reason;
  });
  Name = "Main";
  SetCaption("Zanbrel");
  ClientWidth = 679;
  ClientHeight = 769;
  BorderStyle = TBorderStyle::Single;
  BorderIconMinimize = true;
  BorderIconMaximize = false;
  Position = TPosition::DesktopCenter;
  Color = TColor::BtnFace;
  SetFont({.Name = "Tahoma", .Height = -11, .Charset = TFontCharset::Default});

  Panel1 = Make<TPanel>(this, this, "Panel1", At{0, 0}, Size{302, 49}, Tab{1});
  Label1 = Make<TLabel>(this, Panel1, "Label1", At{8, 21}, Size{102, 13}, kNoFocus, "Порт подключения:");
  ComboBox1 = Make<TComboBox>(this, Panel1, "ComboBox1", At{112, 13}, Size{89, 21}, Tab{0});
  ComboBox1->Style = TComboBoxStyle::DropDownList;
  ComboBox1->Items.Add("COM1");
  ComboBox1->Items.Add("COM2");
  ComboBox1->SetItemIndex(0);
  ConButton = Make<TButton>(this, Panel1, "ConButton", At{208, 13}, Size{81, 21}, Tab{1}, "Connect");

  Memo1 = Make<TMemo>(this, this, "Memo1", At{0, 136}, Size{680, 633}, Tab{0});
  Memo1->ReadOnly = true;
  Memo1->ScrollBars = TScrollStyle::None;
  Memo1->WordWrap = true;
  Memo1->SetFont({.Name = "Fixedsys", .Height = -13, .Charset = TFontCharset::Russian});
  // On a screen too low for the window (a laptop's 768 lines less a task bar), the log gives up what
  // is missing: the controls above it keep their places.
  Yielding = Memo1;

  Panel2 = Make<TPanel>(this, this, "Panel2", At{583, 0}, Size{95, 132}, Tab{2});
  AcceptButton1 =
      Make<TButton>(this, Panel2, "AcceptButton1", At{3, 3}, Size{88, 26}, Tab{0}, "Принять Stack1");
  AcceptButton2 =
      Make<TButton>(this, Panel2, "AcceptButton2", At{3, 28}, Size{88, 26}, Tab{2}, "Принять Stack2");
  ReturnButton = Make<TButton>(this, Panel2, "ReturnButton", At{3, 53}, Size{88, 26}, Tab{1}, "Отклонить");
  HoldButton = Make<TButton>(this, Panel2, "HoldButton", At{3, 78}, Size{88, 26}, Tab{3}, "Hold");
  Button1 = Make<TButton>(this, Panel2, "Button1", At{3, 103}, Size{88, 26}, Tab{4}, "Wait");

  Panel3 = Make<TPanel>(this, this, "Panel3", At{302, 0}, Size{138, 132}, Tab{3});
  GroupBox1 = Make<TGroupBox>(this, Panel3, "GroupBox1", At{4, 2}, Size{130, 126}, Tab{0}, " Каналы: ");
  ListBox1 = Make<TListBox>(this, GroupBox1, "ListBox1", At{4, 13}, Size{122, 109}, Tab{0});
  ListBox1->SetEnabled(false);
  ListBox1->ItemHeight = 13;

  Panel4 = Make<TPanel>(this, this, "Panel4", At{0, 49}, Size{302, 83}, Tab{4});
  GroupBox2 = Make<TGroupBox>(this, Panel4, "GroupBox2", At{2, 1}, Size{297, 78}, Tab{0}, " Версии ПО: ");
  Label2 = Make<TLabel>(this, GroupBox2, "Label2", At{8, 24}, Size{26, 13}, kNoFocus, "Boot:");
  Label3 = Make<TLabel>(this, GroupBox2, "Label3", At{8, 48}, Size{44, 13}, kNoFocus, "Program:");
  Label4 = Make<TLabel>(this, GroupBox2, "Label4", At{55, 24}, Size{3, 13}, kNoFocus);
  Label5 = Make<TLabel>(this, GroupBox2, "Label5", At{55, 48}, Size{3, 13}, kNoFocus);

  Panel5 = Make<TPanel>(this, this, "Panel5", At{440, 0}, Size{143, 132}, Tab{5});
  GroupBox3 = Make<TGroupBox>(this, Panel5, "GroupBox3", At{4, 3}, Size{135, 124}, Tab{0}, " Inhibit: ");
  UnInhButton =
      Make<TButton>(this, GroupBox3, "UnInhButton", At{5, 45}, Size{125, 26}, Tab{0}, "UnInhibit (Idling)");
  InhibButton = Make<TButton>(this, GroupBox3, "InhibButton", At{5, 70}, Size{125, 26}, Tab{1},
                              "Inhibit (No Accepting)");

  // The status poll: every 200 ms, from the end of the connect until the disconnect.
  Timer1 = new TTimer(this);
  Timer1->Name = "Timer1";
  Timer1->SetInterval(200);
  Timer1->SetEnabled(false);

  OnCreate = [this](TObject* s) { FormCreate(s); };
  ConButton->OnClick = [this](TObject* s) { ConButtonClick(s); };
  ComboBox1->OnDropDown = [this](TObject* s) { ComboBox1DropDown(s); };
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  UnInhButton->OnClick = [this](TObject* s) { UnInhButtonClick(s); };
  InhibButton->OnClick = [this](TObject* s) { InhibButtonClick(s); };
  AcceptButton1->OnClick = [this](TObject* s) { AcceptButton1Click(s); };
  AcceptButton2->OnClick = [this](TObject* s) { AcceptButton2Click(s); };
  ReturnButton->OnClick = [this](TObject* s) { ReturnButtonClick(s); };
  HoldButton->OnClick = [this](TObject* s) { HoldButtonClick(s); };
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };
}

void TMain::SendFrame(const StoredFrame& frame) { devlink::SendFrame(*this, frame); }

base::Subscription TMain::ListenToPortLost(PortLostListener listener) {
  return portLost_.Subscribe(std::move(listener));
}

bool TMain::PortOpens(std::string* why) const {
  TLinkState probe{};
  const devlink::OpenResult opened = devlink::OpenPort(probe, PortPath(ComboBox1->Text()));
  if (why != nullptr)
    *why = opened.opened || opened.reason == comm::DescribeError(ERROR_FILE_NOT_FOUND) ? "" : opened.reason;
  if (!opened.opened) return false;
  devlink::ClosePort(probe);
  return true;
}

bool TMain::LosePortWhenGone() {
  if (!Connected || !devlink::PortLost(*this)) return false;
  const std::string reason = comm::DescribeError(LostError);
  Disconnect();
  portLost_.Notify(ComboBox1->Text(), reason);
  ShowMessage(std::string(kPortLost) + "\n" + portDevice_ + ": " + reason);
  return true;
}

void TMain::SayHeldBack() {
  if (heldBack_.empty()) return;
  const std::string reason = std::move(heldBack_);
  heldBack_.clear();
  ShowMessage(std::string(kServerNotTaking) + "\n" + portDevice_ + ": " + reason);
}

void TMain::FormCreate(TObject*) { Connected = false; }

void TMain::ConButtonClick(TObject*) {
  if (Connected) {
    Disconnect();
  } else {
    Connect();
  }
}

void TMain::ComboBox1DropDown(TObject*) {
  listedPorts_ = ListPorts();
  FillPortList();
}

void TMain::FillPortList() {
  const std::string chosen = ComboBox1->Text();
  std::vector<std::string> items{"COM1", "COM2"};
  std::vector<std::string> notes{"", ""};
  for (const comm::SerialPort& port : listedPorts_) {
    items.push_back(port.name);
    notes.push_back(port.identity);  // the open list shows it after the name; the port is the name
  }
  if (!givenPort_.empty() && std::find(items.begin(), items.end(), givenPort_) == items.end()) {
    items.push_back(givenPort_);
    notes.push_back("");
  }
  // A network port's name is longer than the closed box: the box shows its host and port, or what of
  // them it has room for. A serial port's shows as it is.
  std::vector<std::vector<std::string>> forms;
  for (const std::string& item : items) forms.push_back(comm::rfc2217::ShortForms(item));
  if (items != ComboBox1->Items.Lines() || notes != ComboBox1->ItemNotes ||
      forms != ComboBox1->ItemShortForms) {
    ComboBox1->ItemNotes = notes;
    ComboBox1->ItemShortForms = forms;
    ComboBox1->Items.Clear();
    for (const std::string& item : items) ComboBox1->Items.Add(item);
  }
  const auto at = std::find(items.begin(), items.end(), chosen);
  ComboBox1->SetItemIndex(at != items.end() ? static_cast<int>(at - items.begin()) : 0);
}

void TMain::ChoosePort(const std::string& name) {
  listedPorts_ = ListPorts();
  std::string item = name;
  bool listed = name == "COM1" || name == "COM2";
  for (const comm::SerialPort& port : listedPorts_) {
    if (port.path == name || port.name == name) {
      item = port.name;
      listed = true;
    }
  }
  if (!listed) givenPort_ = name;
  FillPortList();
  const std::vector<std::string>& items = ComboBox1->Items.Lines();
  ComboBox1->SetItemIndex(static_cast<int>(std::find(items.begin(), items.end(), item) - items.begin()));
}

// COM1 and COM2 are opened by their names; a listed port by its path, as it was when the list was read.
// A port gone since is not looked for again: its open fails with the reason.
std::string TMain::PortPath(const std::string& item) const {
  for (const comm::SerialPort& port : listedPorts_)
    if (port.name == item) return port.path;
  return item;
}

void TMain::Connect() {
  try {
    Connected = true;
    const devlink::OpenResult port = devlink::OpenPort(*this, PortPath(ComboBox1->Text()));
    if (!port.opened) {
      // A port the tool does not have is not shown as connected: the window stays idle and says why.
      Connected = false;
      ShowMessage(std::string(kConnectFailed) + "\n" + port.device + ": " + port.reason);
      return;
    }
    portDevice_ = port.device;
    ComboBox1->SetEnabled(false);
    ListBox1->Items.Clear();
    Memo1->Lines.Clear();
    ConButton->SetCaption("Disconnect");

    SendFrame(StatusRequest);
    ClearExchangeBuffer();
    ReceiveAndDecode();

    devlink::Pause(1000);  // the device may still be starting up after power-on

    SendFrame(ResetFrame);
    ReceiveAndDecode();
    ClearExchangeBuffer();

    device_ = DeviceData{};
    device_.read = true;
    SendFrame(VersionRequest);
    ReceiveAndDecode();
    device_.software = VersionBytes(ExchangeBuffer, answer::kVersionFirst, answer::kVersionLast);
    device_.softwareAnswered = arrived_ > answer::kVersionFirst;
    Label5->SetCaption(device_.SoftwareText());
    ClearExchangeBuffer();

    SendFrame(BootVersionRequest);
    ClearExchangeBuffer();
    ReceiveAndDecode();
    device_.boot = VersionBytes(ExchangeBuffer, answer::kBootVersionFirst, answer::kBootVersionLast);
    device_.bootAnswered = arrived_ > answer::kBootVersionFirst;
    Label4->SetCaption(device_.BootText());

    SendFrame(CurrencyAssignRequest);
    ClearExchangeBuffer();
    ReceiveAndDecode();
    for (int k = 1; k <= answer::kChannelCount; ++k) {
      device_.channels[static_cast<std::size_t>(k - 1)] = ChannelValueOf(ExchangeBuffer, k, arrived_);
      ListBox1->Items.Add(ChannelItem(k, device_.channels[static_cast<std::size_t>(k - 1)]));
    }

    SendFrame(InhibitOffFrame);
    ClearExchangeBuffer();
    ReceiveAndDecode();

    if (LosePortWhenGone()) return;
    SayHeldBack();
    Timer1->SetEnabled(true);
  } catch (...) {
    ShowMessage(kConnectFailed);
  }
}

void TMain::Disconnect() {
  try {
    Timer1->SetEnabled(false);
    devlink::ClosePort(*this);
    Connected = false;
    ComboBox1->SetEnabled(true);
    ConButton->SetCaption("Connect");
  } catch (...) {
    ShowMessage(kDisconnectFailed);
  }
}

void TMain::Command(const StoredFrame& frame) {
  SendFrame(frame);
  ClearExchangeBuffer();
  ReceiveAndDecode();
  if (!LosePortWhenGone()) SayHeldBack();
}

void TMain::Timer1Timer(TObject*) { Command(StatusRequest); }
void TMain::UnInhButtonClick(TObject*) { Command(InhibitOffFrame); }
void TMain::InhibButtonClick(TObject*) { Command(InhibitOnFrame); }
void TMain::AcceptButton1Click(TObject*) { Command(Stack1Frame); }
void TMain::AcceptButton2Click(TObject*) { Command(Stack2Frame); }
void TMain::ReturnButtonClick(TObject*) { Command(ReturnFrame); }
void TMain::HoldButtonClick(TObject*) { Command(HoldFrame); }
void TMain::Button1Click(TObject*) { Command(WaitFrame); }

void ClearExchangeBuffer() { devlink::ClearBuffer(*Main); }

void ReceiveAndDecode() { decode::ReceiveAndDecode(*Main, Main->Memo1->Lines); }

std::string VersionText(const Byte* buffer, int first, int last) {
  return text::Cp1251ToUtf8(VersionBytes(buffer, first, last));
}

std::string DeviceData::SoftwareText() const { return text::Cp1251ToUtf8(software); }
std::string DeviceData::BootText() const { return text::Cp1251ToUtf8(boot); }
std::string DeviceData::ChannelText(int channel) const {
  return ValueText(channels[static_cast<std::size_t>(channel - 1)]);
}

std::optional<int> ChannelValueOf(const Byte* buffer, int channel, int arrived) {
  const LpView view(buffer);
  const int position = answer::ChannelValue(channel);
  // When the answer ended before this channel, no byte of it gives a value, and a number there would
  // pass for a channel the device reported: the value is unknown instead. Byte 0 of an answer is its
  // FCh, which reads as a length of 252, so the view alone would take a cut answer's cleared tail for
  // zeros the device sent: the bytes that arrived decide too.
  if (!view.Has(position) || position >= arrived) return std::nullopt;
  return view.At(position) * 10;
}

std::string ChannelItem(int channel, std::optional<int> value) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%02d - ", channel);
  return std::string(prefix) + ValueText(value);
}

std::string ChannelItem(const Byte* buffer, int channel) {
  return ChannelItem(channel, ChannelValueOf(buffer, channel));
}
