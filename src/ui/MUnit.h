// MUnit: the tool's only window, TMain. It owns the device link's state and every control for its
// whole life; the handlers are its methods, named after the control and the event.
//
// Connect walks the device through its start-up: a first status poll, a one-second pause, a reset,
// the software and boot version requests, the currency assign request (the eight channels) and the
// release of the inhibit; then the timer polls the status every 200 ms. Disconnect stops the timer
// and closes the port; it sends nothing. A port that cannot be opened is reported with its reason and
// leaves the window as it was. A port that is lost while connected (the device gone: a pulled adapter;
// devlink::PortLost) is disconnected by the window itself as Disconnect does, once the exchange is
// over, without another frame; the log keeps what it has, a message box names the port and the
// reason, and whoever listens (the trace, the client) hears of it. A silent device is not a lost port.
// A network server that stops taking requests (the link holds them back instead of queueing them) is
// said once in a message box, after the exchange, until it takes them again.
//
// The port list offers COM1 and COM2, then the machine's serial ports (ListPorts), read again each
// time the operator opens the list: a port plugged in since appears, one pulled out goes, and the
// port chosen stays chosen while it is there (else COM1 is). The open list shows after each
// machine port's name what the system knows of its device; the item chosen is the name. A port the
// command line names that the list does not hold (a device path, a network port rfc2217://HOST:PORT)
// stands after them (ChoosePort).
//
// What the connect read of the device is kept once, as data (DeviceData: the two version texts' bytes,
// the eight channel values or their absence); the labels and the list are made from it, and so are
// the client's lines and its report. A channel counts as reached only when the bytes that arrived
// reach its position: a cut answer leaves the cleared buffer's zeros behind it, which would pass for
// disabled channels.
//
//   TMain::SendFrame      copy a stored frame into the exchange buffer and write it to the port
//   TMain::ConButtonClick connect or disconnect
//   TMain::ListenToPortLost  hear each lost port, after the window disconnected from it
//   TMain::PortOpens      whether the chosen port opens now (it is closed again at once), and why not
//   TMain::ComboBox1DropDown  the port list read again as it opens
//   TMain::ChoosePort     the port the command line names, chosen at the start
//   TMain::Timer1Timer    one status exchange
//   the command handlers  one exchange each with their frame
//   TMain::Device         what the last connect read of the device
//   DeviceData            the versions' bytes and the channels; their texts as the window shows them
//   VersionText           the label text in content positions first..last of the buffer's view
//   ChannelValueOf        channel k's value in the currency assign answer, or none when not reached
//   ChannelItem           the list item for channel k
//   ClearExchangeBuffer   zero Main's exchange buffer
//   ReceiveAndDecode      receive Main's next answer and log it when it changed (decode/decoder.h)
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/listeners.h"
#include "link/link.h"
#include "platform/comm/serial_ports.h"
#include "platform/forms/forms.h"

// What a connect read of the device, as it came.
struct DeviceData {
  // The version texts' bytes as the labels show them (Windows-1251, cut at the first zero). Each
  // `...Answered` says whether an answer reached the text's first byte; when not, the bytes are what
  // the buffer still held (after a silence, the software request's own), no text of the device.
  std::string software, boot;
  bool softwareAnswered = false, bootAnswered = false;
  // Each channel's value, its byte times 10; none where the answer did not reach it.
  std::array<std::optional<int>, answer::kChannelCount> channels{};
  bool read = false;  // a connect has read it; before the first one the labels and the list are empty

  std::string SoftwareText() const;            // UTF-8, as Label5 shows it
  std::string BootText() const;                // UTF-8, as Label4 shows it
  std::string ChannelText(int channel) const;  // "10", or "?" for a channel not reached
  friend bool operator==(const DeviceData&, const DeviceData&) = default;
};

class TMain : public TForm, public TLinkState {
 public:
  explicit TMain(TComponent* owner);

  // The controls keep the names the window was designed with; what each one is for:
  // clang-format off
  TPanel* Panel1;          // top left: the port and the connect button
  TLabel* Label1;          //   "Порт подключения:", the port list's caption
  TComboBox* ComboBox1;    //   the port to open: COM1, COM2, the machine's ports; locked while connected
  TButton* ConButton;      //   "Connect" / "Disconnect"
  TMemo* Memo1;            // the log below the panels: one line per change of the device's state
  TPanel* Panel2;          // top right: the escrow commands, for the bill the device holds
  TButton* AcceptButton1;  //   "Принять Stack1": stack it into stacker 1 (41h)
  TButton* AcceptButton2;  //   "Принять Stack2": stack it into stacker 2 (42h)
  TButton* ReturnButton;   //   "Отклонить": return it to the customer (43h)
  TButton* HoldButton;     //   "Hold": keep it in escrow (44h)
  TButton* Button1;        //   "Wait": the wait command (45h)
  TPanel* Panel3;          // top, right of Panel1 and Panel4: the denomination channels
  TGroupBox* GroupBox1;    //   " Каналы: "
  TListBox* ListBox1;      //     the eight channels and their values, "01 - 10"; greyed, read only
  TPanel* Panel4;          // below Panel1: the device's versions
  TGroupBox* GroupBox2;    //   " Версии ПО: "
  TLabel* Label2;          //     "Boot:"
  TLabel* Label3;          //     "Program:"
  TLabel* Label4;          //     the boot version the device reported
  TLabel* Label5;          //     the program (software) version the device reported
  TPanel* Panel5;          // top, right of the channels: bill acceptance
  TGroupBox* GroupBox3;    //   " Inhibit: "
  TButton* UnInhButton;    //     "UnInhibit (Idling)": allow acceptance (C3h 00h)
  TButton* InhibButton;    //     "Inhibit (No Accepting)": refuse bills (C3h FFh)
  TTimer* Timer1;          // the status poll, every 200 ms while connected
  // clang-format on

  // The ports the list offers after COM1 and COM2: the machine's own, or those of a place the
  // caller names (comm::ListSerialPorts).
  std::function<std::vector<comm::SerialPort>()> ListPorts = comm::MachineSerialPorts;

  void SendFrame(const StoredFrame& frame);
  // The port the command line names, chosen in the list at the start: an item of the list by its name
  // or a listed port by its path; any other name (a device path, rfc2217://HOST:PORT) becomes an item of
  // its own after the machine's ports, and stays in the list.
  void ChoosePort(const std::string& name);

  // Hears each lost port once the window has disconnected from it: the port as chosen ("COM1") and the
  // system's reason. For as long as the subscription is held.
  using PortLostListener = std::function<void(const std::string& port, const std::string& reason)>;
  base::Subscription ListenToPortLost(PortLostListener listener);
  // Opens the chosen port and closes it again, touching nothing of the window: whether it is there.
  // `why`, when given, gets the reason a port that is there (not "no such device") does not open, else "".
  bool PortOpens(std::string* why = nullptr) const;
  // What the last connect read of the device; kept through a disconnect, as the labels are.
  const DeviceData& Device() const { return device_; }

  void FormCreate(TObject* Sender);
  void ConButtonClick(TObject* Sender);
  void ComboBox1DropDown(TObject* Sender);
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
  // After an exchange: a lost port disconnects, is reported and heard of. True when it was lost.
  bool LosePortWhenGone();
  std::string PortPath(const std::string& item) const;
  // The list's items from listedPorts_ as last read: COM1, COM2, the machine's ports with their notes,
  // then ChoosePort's name; the chosen item stays chosen where it still stands.
  void FillPortList();

  std::vector<comm::SerialPort> listedPorts_;  // the items after COM1 and COM2, as last read
  std::string portDevice_;                     // what the connected port's name stands for
  DeviceData device_;
  int arrived_ = 0;  // bytes the port returned since the last frame went out
  base::Subscription counting_;
  std::string heldBack_;  // why the link began holding requests back, until it is said
  base::Subscription heldBackHeard_;
  void SayHeldBack();
  base::Listeners<const std::string&, const std::string&> portLost_;
  std::string givenPort_;  // ChoosePort's item, kept in the list when not a listed one
};

extern TMain* Main;

void ClearExchangeBuffer();
void ReceiveAndDecode();

// The device's text in content positions first to min(last, L) of a buffer's view, as Windows-1251
// converted to UTF-8, cut at the first zero byte.
std::string VersionText(const Byte* buffer, int first, int last);
// Channel k's value in the currency assign answer in a buffer, its byte times 10; none when the answer's
// view ends before its position, or when the `arrived` bytes the device sent do not reach it.
std::optional<int> ChannelValueOf(const Byte* buffer, int channel, int arrived = 256);
// "01 - " to "08 - " and the channel's value, or "?" for none.
std::string ChannelItem(int channel, std::optional<int> value);
std::string ChannelItem(const Byte* buffer, int channel);
