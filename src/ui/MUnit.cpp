#include "ui/MUnit.h"

#include <cstdio>
#include <exception>

#include "decode/decoder.h"
#include "link/view.h"
#include "platform/text/cp1251.h"

TMain* Main = nullptr;

namespace {

const char* const kConnectFailed = "Ошибка подключения!!!";
const char* const kDisconnectFailed = "Ошибка отключения!!!";

template <class Control>
Control* Make(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width,
              int height, const char* caption = "", int tabOrder = -1) {
  auto* control = new Control(owner);
  control->Name = name;
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  control->SetCaption(caption);
  control->TabOrder = tabOrder;
  return control;
}

void ShowMessage(const std::string& text) {
  Application->MessageBox({text, Application->Title(), TMessageIcon::None});
}

}  // namespace

TMain::TMain(TComponent* owner) : TForm(owner), TLinkState{} {
  Name = "Main";
  SetCaption("Zanbrel");
  ClientWidth = 679;
  ClientHeight = 769;
  BorderStyle = TBorderStyle::Single;
  BorderIconMinimize = true;
  BorderIconMaximize = false;
  Position = TPosition::DesktopCenter;
  Color = TColor::BtnFace;
  SetFont({"Tahoma", -11, TFontCharset::Default});

  Panel1 = Make<TPanel>(this, this, "Panel1", 0, 0, 302, 49, "", 1);
  Label1 = Make<TLabel>(this, Panel1, "Label1", 8, 21, 102, 13, "Порт подключения:");
  ComboBox1 = Make<TComboBox>(this, Panel1, "ComboBox1", 112, 13, 89, 21, "", 0);
  ComboBox1->Style = TComboBoxStyle::DropDownList;
  ComboBox1->Items.Add("COM1");
  ComboBox1->Items.Add("COM2");
  ComboBox1->SetItemIndex(0);
  ConButton = Make<TButton>(this, Panel1, "ConButton", 208, 13, 81, 21, "Connect", 1);

  Memo1 = Make<TMemo>(this, this, "Memo1", 0, 136, 680, 633, "", 0);
  Memo1->ReadOnly = true;
  Memo1->ScrollBars = TScrollStyle::None;
  Memo1->WordWrap = true;
  Memo1->SetFont({"Fixedsys", -13, TFontCharset::Russian});

  Panel2 = Make<TPanel>(this, this, "Panel2", 583, 0, 95, 132, "", 2);
  AcceptButton1 = Make<TButton>(this, Panel2, "AcceptButton1", 3, 3, 88, 26, "Принять Stack1", 0);
  AcceptButton2 = Make<TButton>(this, Panel2, "AcceptButton2", 3, 28, 88, 26, "Принять Stack2", 2);
  ReturnButton = Make<TButton>(this, Panel2, "ReturnButton", 3, 53, 88, 26, "Отклонить", 1);
  HoldButton = Make<TButton>(this, Panel2, "HoldButton", 3, 78, 88, 26, "Hold", 3);
  Button1 = Make<TButton>(this, Panel2, "Button1", 3, 103, 88, 26, "Wait", 4);

  Panel3 = Make<TPanel>(this, this, "Panel3", 302, 0, 138, 132, "", 3);
  GroupBox1 = Make<TGroupBox>(this, Panel3, "GroupBox1", 4, 2, 130, 126, " Каналы: ", 0);
  ListBox1 = Make<TListBox>(this, GroupBox1, "ListBox1", 4, 13, 122, 109, "", 0);
  ListBox1->SetEnabled(false);
  ListBox1->ItemHeight = 13;

  Panel4 = Make<TPanel>(this, this, "Panel4", 0, 49, 302, 83, "", 4);
  GroupBox2 = Make<TGroupBox>(this, Panel4, "GroupBox2", 2, 1, 297, 78, " Версии ПО: ", 0);
  Label2 = Make<TLabel>(this, GroupBox2, "Label2", 8, 24, 26, 13, "Boot:");
  Label3 = Make<TLabel>(this, GroupBox2, "Label3", 8, 48, 44, 13, "Program:");
  Label4 = Make<TLabel>(this, GroupBox2, "Label4", 55, 24, 3, 13);
  Label5 = Make<TLabel>(this, GroupBox2, "Label5", 55, 48, 3, 13);

  Panel5 = Make<TPanel>(this, this, "Panel5", 440, 0, 143, 132, "", 5);
  GroupBox3 = Make<TGroupBox>(this, Panel5, "GroupBox3", 4, 3, 135, 124, " Inhibit: ", 0);
  UnInhButton = Make<TButton>(this, GroupBox3, "UnInhButton", 5, 45, 125, 26, "UnInhibit (Idling)", 0);
  InhibButton = Make<TButton>(this, GroupBox3, "InhibButton", 5, 70, 125, 26, "Inhibit (No Accepting)", 1);

  Timer1 = new TTimer(this);
  Timer1->Name = "Timer1";
  Timer1->SetInterval(200);
  Timer1->SetEnabled(false);

  OnCreate = [this](TObject* s) { FormCreate(s); };
  ConButton->OnClick = [this](TObject* s) { ConButtonClick(s); };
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

void TMain::FormCreate(TObject*) { Connected = false; }

void TMain::ConButtonClick(TObject*) {
  if (Connected) {
    Disconnect();
  } else {
    Connect();
  }
}

void TMain::Connect() {
  try {
    Connected = true;
    const devlink::OpenResult port = devlink::OpenPort(*this, ComboBox1->Text());
    if (!port.opened) {
      // A port the tool does not have is not shown as connected: the window stays idle and says why.
      Connected = false;
      ShowMessage(std::string(kConnectFailed) + "\n" + port.device + ": " + port.reason);
      return;
    }
    ComboBox1->SetEnabled(false);
    ListBox1->Items.Clear();
    Memo1->Lines.Clear();
    ConButton->SetCaption("Disconnect");

    SendFrame(StatusRequest);
    ClearExchangeBuffer();
    ReceiveAndDecode();

    Sleep(1000);  // the device may still be starting up after power-on

    SendFrame(ResetFrame);
    ReceiveAndDecode();
    ClearExchangeBuffer();

    SendFrame(VersionRequest);
    ReceiveAndDecode();
    Label5->SetCaption(VersionText(ExchangeBuffer, answer::VersionFirst, answer::VersionLast));
    ClearExchangeBuffer();

    SendFrame(BootVersionRequest);
    ClearExchangeBuffer();
    ReceiveAndDecode();
    Label4->SetCaption(VersionText(ExchangeBuffer, answer::BootVersionFirst, answer::BootVersionLast));

    SendFrame(CurrencyAssignRequest);
    ClearExchangeBuffer();
    ReceiveAndDecode();
    for (int k = 1; k <= answer::ChannelCount; ++k) ListBox1->Items.Add(ChannelItem(ExchangeBuffer, k));

    SendFrame(InhibitOffFrame);
    ClearExchangeBuffer();
    ReceiveAndDecode();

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
  std::string bytes = LpView(buffer).Piece(first, last - first + 1);
  const auto zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.erase(zero);
  return text::Cp1251ToUtf8(bytes);
}

std::string ChannelItem(const Byte* buffer, int channel) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%02d - ", channel);
  const LpView view(buffer);
  const int position = answer::ChannelValue(channel);
  // When the answer ended before this channel, no byte of it gives a value, and a number there would
  // pass for a channel the device reported: the item says the value is unknown instead.
  if (!view.Has(position)) return std::string(prefix) + "?";
  return std::string(prefix) + std::to_string(view.At(position) * 10);
}
