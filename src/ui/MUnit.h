// MUnit: the tool's only window, TMain. It owns the device link's state and every control for its
// whole life; the handlers are its methods, named after the control and the event.
//
// Connect walks the device through its start-up: a first status poll, a one-second pause, a reset,
// the software and boot version requests, the currency assign request (the eight channels) and the
// release of the inhibit; then the timer polls the status every 200 ms. Disconnect stops the timer
// and closes the port. A port that cannot be opened is reported with its reason and leaves the
// window as it was.
//
//   TMain::SendFrame      copy a stored frame into the exchange buffer and write it to the port
//   TMain::ConButtonClick connect or disconnect
//   TMain::Timer1Timer    one status exchange
//   the command handlers  one exchange each with their frame
//   VersionText           the label text in content positions first..last of the buffer's view
//   ChannelItem           the list item for channel k of the currency assign answer
//   ClearExchangeBuffer   zero Main's exchange buffer
//   ReceiveAndDecode      receive Main's next answer and log it when it changed (decode/decoder.h)
#pragma once

#include <string>

#include "link/link.h"
#include "platform/forms/forms.h"

class TMain : public TForm, public TLinkState {
 public:
  explicit TMain(TComponent* owner);

  TPanel* Panel1;
  TLabel* Label1;
  TComboBox* ComboBox1;
  TButton* ConButton;
  TMemo* Memo1;
  TPanel* Panel2;
  TButton* AcceptButton1;
  TButton* AcceptButton2;
  TButton* ReturnButton;
  TButton* HoldButton;
  TButton* Button1;
  TPanel* Panel3;
  TGroupBox* GroupBox1;
  TListBox* ListBox1;
  TPanel* Panel4;
  TGroupBox* GroupBox2;
  TLabel* Label2;
  TLabel* Label3;
  TLabel* Label4;
  TLabel* Label5;
  TPanel* Panel5;
  TGroupBox* GroupBox3;
  TButton* UnInhButton;
  TButton* InhibButton;
  TTimer* Timer1;

  void SendFrame(const StoredFrame& frame);

  void FormCreate(TObject* Sender);
  void ConButtonClick(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void UnInhButtonClick(TObject* Sender);
  void InhibButtonClick(TObject* Sender);
  void AcceptButton1Click(TObject* Sender);
  void AcceptButton2Click(TObject* Sender);
  void ReturnButtonClick(TObject* Sender);
  void HoldButtonClick(TObject* Sender);
  void Button1Click(TObject* Sender);

 private:
  void Connect();
  void Disconnect();
  void Command(const StoredFrame& frame);
};

extern TMain* Main;

void ClearExchangeBuffer();
void ReceiveAndDecode();

// The device's text in content positions first to min(last, L) of a buffer's view, as Windows-1251
// converted to UTF-8, cut at the first zero byte.
std::string VersionText(const Byte* buffer, int first, int last);
// "01 - " to "08 - " and the channel's value: its byte times 10, or "?" when the answer ended before it.
std::string ChannelItem(const Byte* buffer, int channel);
